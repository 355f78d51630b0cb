#include "app/platform/repaint_gate.h"

namespace kw {

namespace {

std::int64_t ticks(RepaintGate::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

RepaintGate::Clock::time_point from_ticks(std::int64_t n) {
  return RepaintGate::Clock::time_point(
      std::chrono::duration_cast<RepaintGate::Clock::duration>(std::chrono::nanoseconds(n)));
}

}  // namespace

// Both sides write their own word before reading the other's (all sequentially
// consistent), so of a request and a GUI thread going to sleep at the same
// moment, at least one sees the other: the request wakes it, or the GUI
// thread finds the request and stays up.
bool RepaintGate::request(Clock::time_point by) {
  const std::int64_t t = ticks(by);
  std::int64_t seen = pending_.load();
  while (t < seen && !pending_.compare_exchange_weak(seen, t)) {
  }
  if (hooks_.in_request) hooks_.in_request();
  return asleep_until_.load() > t;
}

std::optional<RepaintGate::Clock::time_point> RepaintGate::wake() {
  asleep_until_.store(kAwake);
  const std::int64_t p = pending_.exchange(kNever);
  if (p == kNever) return std::nullopt;
  return from_ticks(p);
}

bool RepaintGate::sleep_until(std::optional<Clock::time_point> until) {
  const std::int64_t u = until ? ticks(*until) : kNever;
  asleep_until_.store(u);
  if (hooks_.in_sleep_until) hooks_.in_sleep_until();
  if (pending_.load() < u) {
    asleep_until_.store(kAwake);
    return false;
  }
  return true;
}

}  // namespace kw
