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

// A worker's whole request put between the two steps of the window going to
// sleep, and the window's whole sleep_until() between the two steps of a
// request: the two orders a lost wake-up needs. Each request must either keep
// the window up or wake it, unless the window's own schedule takes it in time.
TEST(RepaintGate, ARequestInTheMiddleOfEitherSideIsNeverLost) {
  const auto t0 = Clock::now();
  struct Case {
    const char* what;
    bool request_inside_sleep;  // else the sleep inside the request
    std::optional<Clock::duration> sleeps_for;  // nothing: until woken
    Clock::duration asked_within;
    bool schedule_takes_it;  // the window wakes in time by itself
  };
  const Case cases[] = {
      {"request inside a sleep until woken", true, std::nullopt, 1s, false},
      {"request inside a 2 s sleep, for now", true, 2s, 0s, false},
      {"request inside a 2 s sleep, within 5 s", true, 2s, 5s, true},
      {"sleep until woken inside a request", false, std::nullopt, 1s, false},
      {"2 s sleep inside a request for now", false, 2s, 0s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Clock::time_point> until;
    if (c.sleeps_for) until = t0 + *c.sleeps_for;
    const Clock::time_point by = t0 + c.asked_within;
    bool woken = false;
    bool slept = false;
    RepaintGate* gate_ptr = nullptr;
    // The other side runs on a thread of its own, as it does in the window.
    const auto other_side = [&](auto call) {
      std::thread([&] { call(*gate_ptr); }).join();
    };
    RepaintGate::Hooks hooks;
    if (c.request_inside_sleep) {
      hooks.in_sleep_until = [&] { other_side([&](RepaintGate& g) { woken = g.request(by); }); };
    } else {
      hooks.in_request = [&] { other_side([&](RepaintGate& g) { slept = g.sleep_until(until); }); };
    }
    RepaintGate gate(std::move(hooks));
    gate_ptr = &gate;
    if (c.request_inside_sleep) {
      slept = gate.sleep_until(until);
    } else {
      woken = gate.request(by);
    }
    if (c.schedule_takes_it) {
      EXPECT_FALSE(woken) << "woken for a frame its own schedule draws in time";
    } else {
      EXPECT_FALSE(slept && !woken) << "asleep, and nobody woke it";
    }
    EXPECT_EQ(gate.wake(), by);
  }
}

// Real threads handing over many times; the test above puts each side at the
// exact moment that matters, this one runs them as the window does.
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
