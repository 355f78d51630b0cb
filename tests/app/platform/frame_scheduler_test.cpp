#include "app/platform/frame_scheduler.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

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
    s.start_frame();
    s.end_frame(end);
  }
  return n;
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

TEST(FrameScheduler, InputRunsThreeFrames) {
  FrameScheduler s = idle_at(t0);
  s.input();
  EXPECT_EQ(frames_due(s, t0 + 100ms, {t0 + 2100ms}), 3);
  s.input();
  s.input();  // a burst of events: still three
  EXPECT_EQ(frames_due(s, t0 + 200ms, {t0 + 2200ms}), 3);
  EXPECT_EQ(s.wake_at(), t0 + 2200ms);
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
  s.start_frame();
  s.end_frame({t0 + 3s, /*incomplete=*/true, false});
  EXPECT_TRUE(s.due(t0 + 1s));
  EXPECT_TRUE(s.must_show());
  EXPECT_EQ(frames_due(s, t0 + 1s, {t0 + 3s}), 1);
}

TEST(FrameScheduler, MovingLayoutGetsFourMoreFramesInARow) {
  EXPECT_EQ(FrameScheduler::kMaxSettleFrames, 4);
  FrameScheduler s = idle_at(t0);
  const auto moving = [](TimePoint at) { return FrameEnd{at + 2s, false, true}; };
  // A frame that moved the layout, and four more after it: not five.
  s.frame_wanted_by(t0 + 1s);
  EXPECT_EQ(frames_due(s, t0 + 1s, moving(t0 + 1s)), 1 + FrameScheduler::kMaxSettleFrames);
  // A layout that never settles gets no more until something asks.
  EXPECT_FALSE(s.due(t0 + 2s));
  EXPECT_EQ(frames_due(s, t0 + 3s, moving(t0 + 3s)), 1);
  // Input frames count among them.
  s.input();
  EXPECT_EQ(frames_due(s, t0 + 4s, moving(t0 + 4s)), 3);
  // Once settled, a new change gets its frames again.
  EXPECT_EQ(frames_due(s, t0 + 6s, {t0 + 8s}), 1);
  s.input();
  EXPECT_EQ(frames_due(s, t0 + 7s, moving(t0 + 7s)), 1 + FrameScheduler::kMaxSettleFrames);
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
    scheduler_.start_frame();
    const auto real = Clock::now();
    ui_.frame([&] { desktop_app_update(app_, ui_.gui()); });
    std::optional<TimePoint> next;
    // The update asks in real time; carried over to the simulated clock.
    if (ui_.gui().next_frame_by) next = now_ + (*ui_.gui().next_frame_by - real);
    const bool moved = layout_.moved(*ImGui::GetCurrentContext());
    scheduler_.end_frame({next, ui_.fonts().needs_rebuild(), moved});
    frames_.push_back(now_);
    moved_.push_back(moved);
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
};

TEST_F(IdleWindow, RunsOnlyTheFramesAskedFor) {
  run_until(t0);
  const int start_up = frames_in(t0, t0 + 1ms);
  EXPECT_GE(start_up, 2);  // the first frame, and its layout settling
  EXPECT_LE(start_up, 8);
  ASSERT_TRUE(clipboard_box_clipped());
  ASSERT_TRUE(app_.nudge_open);
  ASSERT_NE(ImGui::FindWindowByName("LocalSend devices nearby"), nullptr);

  // Idle: a frame every 2 s (each a little over, as asked from within a frame).
  run_until(t0 + 20s + 500ms);
  EXPECT_EQ(frames_in(t0 + 1ms, t0 + 20s + 500ms), 10);
  for (std::size_t i = start_up; i < frames_.size(); ++i) {
    EXPECT_GE(frames_[i] - frames_[i - 1], 2s) << i;
    EXPECT_LT(frames_[i] - frames_[i - 1], 2100ms) << i;
    EXPECT_FALSE(moved_[i]) << i;  // settled, though the clipboard box is hidden anew each frame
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
  run_until(asked_at + 2s + 100ms);
  EXPECT_EQ(frames_in(asked_at + 2s - 1ms, asked_at + 2s + 100ms), 1);
}

}  // namespace
}  // namespace kw
