#include "app/toast.h"

#include <gtest/gtest.h>

#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Toast, LivesUnderFourSeconds) {
  Clock::time_point t0 = Clock::now();
  std::optional<Toast> toast = Toast{"Pairing link copied", t0};
  EXPECT_EQ(expire_toast(toast, t0), "Pairing link copied");
  EXPECT_EQ(expire_toast(toast, t0 + 3900ms), "Pairing link copied");
  EXPECT_EQ(expire_toast(toast, t0 + 3999999999ns), "Pairing link copied");
  EXPECT_EQ(expire_toast(toast, t0 + 4s), std::nullopt);
  EXPECT_FALSE(toast.has_value());
  EXPECT_EQ(expire_toast(toast, t0 + 5s), std::nullopt);
}

TEST(Toast, SetAfterNowIsKept) {
  Clock::time_point t0 = Clock::now();
  std::optional<Toast> toast = Toast{"later", t0 + 10s};
  EXPECT_EQ(expire_toast(toast, t0), "later");
  EXPECT_TRUE(toast.has_value());
}

TEST(Toast, NewerReplacesAndCountsFromItsOwnSetting) {
  DesktopApp app;
  set_toast(app, "first");
  Clock::time_point first = app.toast->set_at;
  set_toast(app, "second");
  ASSERT_TRUE(app.toast);
  EXPECT_EQ(app.toast->text, "second");
  EXPECT_GE(app.toast->set_at, first);
  EXPECT_EQ(expire_toast(app.toast, app.toast->set_at + 3s), "second");
  EXPECT_EQ(expire_toast(app), "second");
}

// Each frame asks for the next by the toast's end, so the toast goes on
// time rather than with the next 2 s frame; without a toast, or with the
// 2 s frame coming first, the 2 s frame stands. The 2 s run from the frame's
// own clock, somewhere between `before` and `after`: a slow frame (a loaded
// machine) moves them, not the toast's end.
TEST(Toast, FramesAskForAFrameWhenTheToastEnds) {
  test::HeadlessUi ui;
  DesktopApp app;
  Clock::time_point before, after;
  const auto frame = [&] {
    ui.frame([&] {
      before = Clock::now();
      desktop_app_update(app, ui.gui());
      after = Clock::now();
    });
    return ui.gui().next_frame_by.value_or(Clock::time_point{});
  };
  Clock::time_point next = frame();
  EXPECT_GE(next, before + 2s);
  EXPECT_LE(next, after + 2s);

  const Clock::time_point set = Clock::now();
  app.toast = Toast{"Device revoked", set - 3s};
  next = frame();
  ASSERT_LT(after, set + 1s) << "a frame of a second";
  EXPECT_EQ(next, set + 1s);

  app.toast = Toast{"Device revoked", Clock::now() - 1s};
  next = frame();
  EXPECT_GE(next, before + 2s);
  EXPECT_LE(next, after + 2s);

  // Gone in the frame at its end: the next is the 2 s frame again.
  app.toast = Toast{"Device revoked", Clock::now() - 4s};
  next = frame();
  EXPECT_FALSE(app.toast);
  EXPECT_GE(next, before + 2s);
  EXPECT_LE(next, after + 2s);
}

}  // namespace
}  // namespace kw
