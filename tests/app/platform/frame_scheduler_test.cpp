#include "app/platform/frame_scheduler.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "app/platform/layout_watch.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Clock = FrameScheduler::Clock;
using TimePoint = FrameScheduler::TimePoint;
using FrameEnd = FrameScheduler::FrameEnd;

const TimePoint t0 = Clock::time_point{} + 1000s;

// Runs the frames due at `now`, each ending with `end`; how many ran (at most 100).
int frames_due(FrameScheduler& s, TimePoint now, const FrameEnd& end = {}) {
  int n = 0;
  for (; n < 100 && s.due(now); ++n) {
    s.start_frame(now);
    s.end_frame(end);
  }
  return n;
}

// Runs the frames the scheduler asks for from `from` until before `until`,
// waking when it says, each ending with `end(start)`, and taking no time;
// their start times (at most 10,000).
template <typename End>
std::vector<TimePoint> frames_between(FrameScheduler& s, TimePoint from, TimePoint until, End end) {
  std::vector<TimePoint> starts;
  TimePoint now = from;
  while (now < until && starts.size() < 10000) {
    if (s.due(now)) {
      s.start_frame(now);
      s.end_frame(end(now));
      starts.push_back(now);
      continue;
    }
    std::optional<TimePoint> wake = s.wake_at();
    if (!wake || *wake >= until) break;
    now = std::max(now, *wake);
  }
  return starts;
}

// A frame that asks for its successor within 2 s and laid out as before.
FrameEnd settled(TimePoint start) { return FrameEnd{start + 2s, false, false}; }
// One whose layout is still moving.
FrameEnd moving(TimePoint start) { return FrameEnd{start + 2s, false, true}; }

// Motion events every `gap` from `from` (`count` of them), with the frames
// the scheduler asks for in between; the frames' start times, up to 1 s
// after the last event.
template <typename End>
std::vector<TimePoint> frames_for_motion(FrameScheduler& s, TimePoint from, int count, std::chrono::microseconds gap,
                                         End end) {
  std::vector<TimePoint> starts;
  for (int i = 0; i < count; ++i) {
    const TimePoint at = from + i * gap;
    s.input();
    const TimePoint next = i + 1 < count ? at + gap : at + 1s;
    for (TimePoint t : frames_between(s, at, next, end)) starts.push_back(t);
  }
  return starts;
}

int count_in(const std::vector<TimePoint>& starts, TimePoint from, TimePoint to) {
  return static_cast<int>(std::count_if(starts.begin(), starts.end(), [&](TimePoint t) { return t >= from && t < to; }));
}

// A scheduler past its first frame, which asked for the next within 2 s.
FrameScheduler idle_at(TimePoint now) {
  FrameScheduler s;
  EXPECT_EQ(frames_due(s, now, {now + 2s}), 1);
  return s;
}

TEST(FrameScheduler, FirstFrameAtOnceThenNothingUnasked) {
  FrameScheduler s;
  EXPECT_TRUE(s.due(t0));
  EXPECT_TRUE(s.must_show());
  EXPECT_EQ(frames_due(s, t0), 1);
  EXPECT_FALSE(s.due(t0 + 3600s));
  EXPECT_EQ(s.wake_at(), std::nullopt);
  EXPECT_EQ(s.wait_ms(t0), -1);  // sleeps until an event
}

TEST(FrameScheduler, FrameAskedForBy2sRunsAt2sNotBefore) {
  FrameScheduler s = idle_at(t0);
  EXPECT_EQ(s.wake_at(), t0 + 2s);
  EXPECT_EQ(s.wait_ms(t0), 2000);
  EXPECT_EQ(s.wait_ms(t0 + 1500ms), 500);
  EXPECT_EQ(s.wait_ms(t0 + 1999500us), 1);  // rounded up, never early
  EXPECT_EQ(s.wait_ms(t0 + 3s), 0);
  EXPECT_FALSE(s.due(t0 + 1999ms));
  EXPECT_EQ(frames_due(s, t0 + 1999ms), 0);
  EXPECT_EQ(frames_due(s, t0 + 2s, {t0 + 4s}), 1);
  EXPECT_FALSE(s.due(t0 + 3999ms));
  EXPECT_TRUE(s.due(t0 + 4s));
}

TEST(FrameScheduler, RequestsTakeTheEarliestAndAFrameServesAllMadeBeforeIt) {
  FrameScheduler s = idle_at(t0);
  s.frame_wanted_by(t0 + 5s);  // the bridge's "within 5 s": the 2 s frame serves it
  EXPECT_EQ(s.wake_at(), t0 + 2s);
  s.frame_wanted_by(t0 + 500ms);
  EXPECT_EQ(s.wake_at(), t0 + 500ms);
  EXPECT_EQ(frames_due(s, t0 + 500ms, {t0 + 2500ms}), 1);
  // The frame at 0.5 s served the requests for 2 s and 5 s.
  EXPECT_EQ(s.wake_at(), t0 + 2500ms);
  EXPECT_EQ(frames_due(s, t0 + 2400ms), 0);
}

TEST(FrameScheduler, InputRunsThreeFramesAtTheDisplaysPace) {
  FrameScheduler s = idle_at(t0);
  s.input();
  std::vector<TimePoint> starts = frames_between(s, t0 + 100ms, t0 + 1s, settled);
  EXPECT_EQ(starts, (std::vector<TimePoint>{t0 + 100ms, t0 + 116ms, t0 + 132ms}));
  s.input();
  s.input();  // events that came together: still three
  EXPECT_EQ(frames_between(s, t0 + 200ms, t0 + 1s, settled).size(), 3u);
  EXPECT_EQ(s.wake_at(), t0 + 2232ms);
}

// An event right after a frame waits for the display's next frame, and
// every event that came by then is handled by that one frame.
TEST(FrameScheduler, InputRightAfterAFrameWaitsForThePace) {
  FrameScheduler s = idle_at(t0);
  s.frame_wanted_by(t0 + 1s);
  EXPECT_EQ(frames_due(s, t0 + 1s, settled(t0 + 1s)), 1);
  EXPECT_FALSE(s.frame_coming());  // only the 2 s frame, which input comes before
  s.input();
  EXPECT_TRUE(s.frame_coming());  // events until then need not wake the loop
  EXPECT_FALSE(s.due(t0 + 1015ms));
  EXPECT_EQ(s.wake_at(), t0 + 1016ms);
  EXPECT_EQ(s.wait_ms(t0 + 1005ms), 11);
  s.input();
  EXPECT_EQ(frames_due(s, t0 + 1016ms, settled(t0 + 1016ms)), 1);
  EXPECT_FALSE(s.due(t0 + 1031ms));
}

// A burst of 1,000 motion events, one a millisecond: frames follow every
// 16 ms while it lasts, not three for each event, and exactly three come
// from its last event on (the one handling it and two more).
TEST(FrameScheduler, MotionBurstGetsFramesAtTheDisplaysRateAndThreeAfterItsLastEvent) {
  FrameScheduler s = idle_at(t0);
  const TimePoint from = t0 + 500ms;
  std::vector<TimePoint> starts = frames_for_motion(s, from, 1000, 1ms, settled);
  const TimePoint last_event = from + 999ms;
  const int during = count_in(starts, from, last_event);
  EXPECT_GE(during, 999 / 16);
  EXPECT_LE(during, 999 / 16 + 1);
  EXPECT_EQ(count_in(starts, last_event, last_event + 1s), 3);
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 16ms) << i;
  // Then the window rests until its 2 s frame.
  EXPECT_EQ(s.wake_at(), starts.back() + 2s);
}

// Events further apart than an event's three frames: each gets its frame
// at once and its three, as a single event does.
TEST(FrameScheduler, SlowMotionGetsAFrameAtOnceForEachEvent) {
  FrameScheduler s = idle_at(t0);
  const TimePoint from = t0 + 500ms;
  std::vector<TimePoint> starts = frames_for_motion(s, from, 10, 50ms, settled);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NE(std::find(starts.begin(), starts.end(), from + i * 50ms), starts.end()) << i;
    EXPECT_EQ(count_in(starts, from + i * 50ms, from + (i + 1) * 50ms), 3) << i;
  }
  EXPECT_EQ(starts.size(), 30u);
}

TEST(FrameScheduler, ExposureRunsOneFrameThatIsShownWhateverItDraws) {
  FrameScheduler s = idle_at(t0);
  s.shown();
  EXPECT_FALSE(s.must_show());
  s.exposed();
  EXPECT_TRUE(s.must_show());
  EXPECT_EQ(frames_due(s, t0 + 1s, {t0 + 3s}), 1);
  EXPECT_TRUE(s.must_show());  // until it is shown
  s.shown();
  EXPECT_FALSE(s.must_show());
}

TEST(FrameScheduler, IncompleteFrameIsRedrawnAtOnce) {
  FrameScheduler s = idle_at(t0);
  s.exposed();
  s.start_frame(t0 + 1s);
  s.end_frame({t0 + 3s, /*incomplete=*/true, false});
  EXPECT_TRUE(s.due(t0 + 1s));
  EXPECT_TRUE(s.must_show());
  EXPECT_EQ(frames_due(s, t0 + 1s, {t0 + 3s}), 1);
}

TEST(FrameScheduler, MovingLayoutGetsFourMoreFramesInARow) {
  FrameScheduler s = idle_at(t0);
  // A frame that moved the layout, and four more after it at the display's
  // rate: not five.
  s.frame_wanted_by(t0 + 1s);
  std::vector<TimePoint> starts = frames_between(s, t0 + 1s, t0 + 2s, moving);
  EXPECT_EQ(starts, (std::vector<TimePoint>{t0 + 1s, t0 + 1016ms, t0 + 1032ms, t0 + 1048ms, t0 + 1064ms}));
  // A layout that never settles gets no more until something asks.
  EXPECT_FALSE(s.due(t0 + 2s));
  EXPECT_EQ(frames_due(s, t0 + 3064ms, moving(t0 + 3064ms)), 1);
  EXPECT_FALSE(s.due(t0 + 3500ms));
  // Once settled, a new change gets its frames again.
  s.frame_wanted_by(t0 + 4s);
  EXPECT_EQ(frames_due(s, t0 + 4s, settled(t0 + 4s)), 1);
  s.frame_wanted_by(t0 + 5s);
  EXPECT_EQ(frames_between(s, t0 + 5s, t0 + 6s, moving).size(), 5u);
}

// Input frames count among the settling frames, and the settling frames'
// count runs from the last event: however long the mouse moved over a
// layout that keeps moving, five frames follow its last event (the one
// handling it and four), all at the display's rate.
TEST(FrameScheduler, SettlingFramesCountFromTheLastEvent) {
  FrameScheduler s = idle_at(t0);
  const TimePoint from = t0 + 500ms;
  std::vector<TimePoint> starts = frames_for_motion(s, from, 125, 8ms, moving);  // 1 s at 125 Hz
  const TimePoint last_event = from + 124 * 8ms;
  EXPECT_EQ(count_in(starts, last_event, last_event + 1s), 5);
  EXPECT_LE(count_in(starts, from, last_event), 992 / 16 + 1);
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 16ms) << i;

  // A single event over a layout that settles in its second frame: three
  // frames, the input's.
  FrameScheduler once = idle_at(t0);
  once.input();
  int n = 0;
  std::vector<TimePoint> after = frames_between(once, t0 + 1s, t0 + 2s, [&](TimePoint at) { return ++n == 1 ? moving(at) : settled(at); });
  EXPECT_EQ(after.size(), 3u);
}

// The window's own update, headless, in the frames the scheduler runs, on a
// simulated clock. The hub holds a pairing, a session and a clipboard text,
// which puts the clipboard's text box (a child window) below the 960-point
// display, and the enable-receiving prompt is open: the states a user leaves
// the window in.
class IdleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    HubSnapshot s;
    s.pairing = Pairing{"Desk", "linux", "123456", "kw://pair/1", "/tmp"};
    Session session;
    session.sessionId = "s1";
    session.sender = "Phone";
    session.files.push_back(FileMeta{"IMG_1.jpg", 1000, std::nullopt});
    session.totalSize = 1000;
    s.sessions.push_back(session);
    s.clipboard = ClipboardEntry{"Shared text from the phone\nwith a second line", "Phone", 1700000000000ull};
    app_.hub_cell->replace(s);
    app_.nudge_open = true;
  }

  // Runs the loop's frames and waits until `until`; then the test may add
  // an event at that time.
  void run_until(TimePoint until) {
    while (now_ < until || scheduler_.due(now_)) {
      if (!scheduler_.due(now_)) {
        auto wake = scheduler_.wake_at();
        if (!wake || *wake >= until) {
          now_ = until;
          break;
        }
        now_ = std::max(now_, *wake);
        continue;
      }
      frame();
    }
  }

  void frame() {
    scheduler_.start_frame(now_);
    const auto real = Clock::now();
    ui_.frame([&] { desktop_app_update(app_, ui_.gui()); });
    std::optional<TimePoint> next;
    // The update asks in real time; carried over to the simulated clock.
    if (ui_.gui().next_frame_by) next = now_ + (*ui_.gui().next_frame_by - real);
    const bool moved = layout_.moved(*ImGui::GetCurrentContext());
    scheduler_.end_frame({next, ui_.fonts().needs_rebuild(), moved});
    frames_.push_back(now_);
    moved_.push_back(moved);
    took_.push_back(Clock::now() - real);
  }

  // The latest a frame asked for `delay` after frame `i` may come: the
  // request is made within that frame, as late as its end (in real time,
  // carried over).
  TimePoint asked_by(std::size_t i, std::chrono::milliseconds delay) const {
    return frames_[i] + delay + std::chrono::duration_cast<TimePoint::duration>(took_[i]) + 1ms;
  }

  int frames_in(TimePoint from, TimePoint to) const {
    int n = 0;
    for (TimePoint t : frames_) n += t >= from && t < to;
    return n;
  }

  // The clipboard box is laid out but clipped out of view.
  bool clipboard_box_clipped() const {
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (w->Active && (w->Flags & ImGuiWindowFlags_ChildWindow) && w->HiddenFramesCanSkipItems > 0) return true;
    }
    return false;
  }

  test::HeadlessUi ui_;
  DesktopApp app_;
  FrameScheduler scheduler_;
  LayoutWatch layout_;
  TimePoint now_ = t0;
  std::vector<TimePoint> frames_;
  std::vector<bool> moved_;  // per frame: the layout said it was still moving
  std::vector<Clock::duration> took_;  // per frame: how long it took in real time
};

TEST_F(IdleWindow, RunsOnlyTheFramesAskedFor) {
  run_until(t0 + 100ms);
  const int start_up = frames_in(t0, t0 + 100ms);
  EXPECT_GE(start_up, 2);  // the first frame, and its layout settling
  EXPECT_LE(start_up, 8);
  ASSERT_TRUE(clipboard_box_clipped());
  ASSERT_TRUE(app_.nudge_open);
  ASSERT_NE(ImGui::FindWindowByName("LocalSend devices nearby"), nullptr);

  // Idle: a frame every 2 s (each a little over: asked at the end of a
  // frame, which a sanitizer build on a busy machine takes long to draw).
  for (int idle = 1; idle <= 10; ++idle) {
    const std::size_t last = frames_.size() - 1;
    run_until(asked_by(last, 2s));
    ASSERT_EQ(frames_.size(), last + 2) << "idle frame " << idle;
    EXPECT_GE(frames_.back() - frames_[last], 2s) << idle;
    EXPECT_FALSE(moved_.back()) << idle;  // settled, though the clipboard box is hidden anew each frame
  }

  // Input: three frames. The mouse rests over the window.
  const TimePoint input_at = now_;
  ui_.set_mouse(ImVec2(400.0f, 300.0f), false);
  scheduler_.input();
  run_until(input_at + 500ms);
  EXPECT_EQ(frames_in(input_at, input_at + 500ms), 3);

  // Exposure: one frame, shown.
  const TimePoint exposed_at = now_;
  scheduler_.exposed();
  run_until(exposed_at + 500ms);
  EXPECT_EQ(frames_in(exposed_at, exposed_at + 500ms), 1);

  // A worker's repaint request: one frame, and the next 2 s after it.
  const TimePoint asked_at = now_;
  scheduler_.frame_wanted_by(asked_at);
  run_until(asked_at + 2s - 1ms);
  EXPECT_EQ(frames_in(asked_at, asked_at + 2s - 1ms), 1);
  const TimePoint next_by = asked_by(frames_.size() - 1, 2s);
  run_until(next_by);
  EXPECT_EQ(frames_in(asked_at + 2s - 1ms, next_by), 1);
}

}  // namespace
}  // namespace kw
