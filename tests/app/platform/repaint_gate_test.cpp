#include "app/platform/repaint_gate.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kw {
namespace {

using namespace std::chrono_literals;
using Clock = RepaintGate::Clock;

TEST(RepaintGate, AwakeWindowNeedsNoWakeUpAndTakesTheEarliestRequest) {
  RepaintGate gate;
  const auto t0 = Clock::now();
  EXPECT_FALSE(gate.request(t0 + 5s));
  EXPECT_FALSE(gate.request(t0 + 1s));
  EXPECT_FALSE(gate.request(t0 + 3s));
  EXPECT_EQ(gate.wake(), t0 + 1s);
  EXPECT_EQ(gate.wake(), std::nullopt);  // taken once
}

TEST(RepaintGate, SleepingWindowIsWokenOnlyForRequestsItsScheduleWouldMiss) {
  const auto t0 = Clock::now();
  struct Case {
    std::optional<Clock::duration> sleeps_for;  // nothing: until woken
    Clock::duration asked_within;
    bool wake_up;
  };
  const Case cases[] = {
      {2s, 0s, true},       // a frame now, the window sleeps 2 s
      {2s, 1999ms, true},
      {2s, 2s, false},      // it wakes in time by itself
      {2s, 5s, false},      // the bridge's 5 s, a window that draws every 2 s
      {std::nullopt, 5s, true},
  };
  for (const Case& c : cases) {
    RepaintGate gate;
    std::optional<Clock::time_point> until;
    if (c.sleeps_for) until = t0 + *c.sleeps_for;
    ASSERT_TRUE(gate.sleep_until(until));
    EXPECT_EQ(gate.request(t0 + c.asked_within), c.wake_up) << c.asked_within.count();
    // Woken or not, the request is there when the window next wakes.
    EXPECT_EQ(gate.wake(), t0 + c.asked_within);
  }
}

TEST(RepaintGate, RequestNotedWhileAwakeKeepsTheWindowUp) {
  RepaintGate gate;
  const auto t0 = Clock::now();
  // Noted while awake, before the window decided how long to sleep.
  EXPECT_FALSE(gate.request(t0 + 1s));
  EXPECT_FALSE(gate.sleep_until(t0 + 2s));  // would sleep past it: stays up
  EXPECT_EQ(gate.wake(), t0 + 1s);
  // A request later than the sleep leaves it alone; it is taken on waking.
  EXPECT_FALSE(gate.request(t0 + 5s));
  EXPECT_TRUE(gate.sleep_until(t0 + 2s));
  EXPECT_EQ(gate.wake(), t0 + 5s);
}

// Two threads meet here once per round: both block until the other has
// arrived, then leave together. Blocking rather than spinning keeps the
// hand-over moving under TSan's scheduler too.
class Rendezvous {
 public:
  void meet() {
    std::unique_lock lock(mutex_);
    const long round = round_;
    if (++arrived_ == 2) {
      arrived_ = 0;
      ++round_;
      met_.notify_all();
      return;
    }
    met_.wait(lock, [&] { return round_ != round; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable met_;
  int arrived_ = 0;
  long round_ = 0;
};

// A worker asking at the moment the window goes to sleep: every request is
// either seen by the window before it sleeps or wakes it.
TEST(RepaintGate, NoRequestIsLostAgainstAWindowGoingToSleep) {
  RepaintGate gate;
  constexpr int kRounds = 20000;
  Rendezvous start;
  Rendezvous done;
  bool woken = false;  // written by the worker before `done`, read after it
  std::thread worker([&] {
    for (int i = 0; i < kRounds; ++i) {
      start.meet();
      woken = gate.request(Clock::time_point{} + 1s);
      done.meet();
    }
  });
  bool lost = false;
  for (int i = 0; i < kRounds; ++i) {
    start.meet();
    // Would sleep "forever" unless it sees the request.
    const bool slept = gate.sleep_until(std::nullopt);
    done.meet();
    if (slept && !woken) lost = true;  // asleep, and nobody woke it
    if (gate.wake() != Clock::time_point{} + 1s) lost = true;
  }
  worker.join();
  EXPECT_FALSE(lost);
}

}  // namespace
}  // namespace kw
