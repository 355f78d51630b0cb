#include "app/toast.h"

#include <gtest/gtest.h>

#include "app/desktop_app.h"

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

}  // namespace
}  // namespace kw
