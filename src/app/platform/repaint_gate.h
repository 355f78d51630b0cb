#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace kw {

// Where the workers' repaint requests meet the GUI thread's own schedule. A
// request for a frame by a time at which the GUI thread is awake anyway (it
// is running, or its own next frame comes no later) is only noted; just the
// requests its schedule would miss need a wake-up. So a worker that asks for
// a frame within 5 s does not wake a window that draws every 2 s. Any thread
// may request; nothing here blocks.
class RepaintGate {
 public:
  using Clock = std::chrono::steady_clock;

  // Each side writes its own word, then reads the other's. A hook runs on the
  // calling thread between those two steps, so a test can put the whole of
  // the other side's call exactly there. The window passes none.
  struct Hooks {
    std::function<void()> in_request;
    std::function<void()> in_sleep_until;
  };

  RepaintGate() = default;
  explicit RepaintGate(Hooks hooks) : hooks_(std::move(hooks)) {}

  // A frame is wanted no later than `by`. Returns whether the GUI thread must
  // be woken for it; either way the GUI thread takes it at its next wake().
  bool request(Clock::time_point by);

  // GUI thread, once awake: the earliest time asked for since the last call,
  // if any. Until the next sleep_until(), requests need no wake-up.
  std::optional<Clock::time_point> wake();

  // GUI thread, before it waits until `until` (nothing: until woken). Returns
  // false when a request already noted falls before that: then it must not
  // wait, and takes the request with wake().
  bool sleep_until(std::optional<Clock::time_point> until);

 private:
  static constexpr std::int64_t kAwake = std::numeric_limits<std::int64_t>::min();
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  std::atomic<std::int64_t> asleep_until_{kAwake};
  std::atomic<std::int64_t> pending_{kNever};
  Hooks hooks_;
};

}  // namespace kw
