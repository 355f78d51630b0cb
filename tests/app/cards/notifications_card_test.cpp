/*
 * Tests the notifications card by drawing hub snapshots through the window's frames and checking
 * the traced widgets inside the card: its frames, texts and buttons, with their colors, sizes and
 * offsets. The fixture points the app at a loopback hub that answers 204 to everything it is not
 * told about, so the clear button's request can be read back from the server. Each test draws a
 * snapshot first, and card, frames and buttons then search the latest trace.
 */
#include "app/cards/notifications_card.h"

#include <gtest/gtest.h>

#include "support/card_trace.h"
#include "support/loopback_http_server.h"
#include "support/window_frames.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Kind = TraceItem::Kind;
using test::LoopbackHttpServer;
using test::Reply;

// Only the notifications are set, and every other part of the snapshot keeps its default.
HubSnapshot with_notifications(std::vector<NotificationView> list) {
  HubSnapshot s;
  s.notifications = std::move(list);
  return s;
}

// Counting starts at 1, so numbered(9) gives "Title 1" through "Title 9" with matching bodies.
std::vector<NotificationView> numbered(int n) {
  std::vector<NotificationView> list;
  for (int i = 1; i <= n; ++i) list.push_back({"App", "Title " + std::to_string(i), "Body " + std::to_string(i)});
  return list;
}

class NotificationsCard : public ::testing::Test {
 protected:
  // This must run before any draw, so that a click's request goes to this loopback server.
  void SetUp() override {
    hub_.otherwise(Reply::status(204));
    w_.app().hub_url = hub_.base_url();
  }

  // When no card with that title is traced, a failure is recorded and an empty item is returned,
  // so the searches inside it find nothing rather than stopping the test.
  TraceItem card() {
    auto c = test::card_titled(w_.trace(), kNotificationsTitle);
    EXPECT_TRUE(c);
    return c.value_or(TraceItem{});
  }
  std::vector<TraceItem> frames() { return test::items_inside(w_.trace(), card(), Kind::Frame); }
  std::vector<TraceItem> buttons() { return test::items_inside(w_.trace(), card(), Kind::Button); }

  LoopbackHttpServer hub_;
  test::WindowFrames w_;
};

TEST_F(NotificationsCard, EmptyListHasNoClearButton) {
  w_.draw(HubSnapshot{});
  EXPECT_TRUE(buttons().empty());
  const TraceItem* subtitle = w_.trace().find_text(kNotificationsSubtitle);
  ASSERT_TRUE(subtitle);
  ASSERT_TRUE(w_.trace().find_text(kNoNotificationsTitle));
  ASSERT_TRUE(w_.trace().find_text(kNoNotificationsHint));
  std::vector<TraceItem> f = frames();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_FLOAT_EQ(f[0].rounding, 12.0f);
  // The empty-state frame starts 11 points below the subtitle (3 plus 8), the same gap the first
  // notification frame gets.
  EXPECT_FLOAT_EQ(f[0].min.y, subtitle->max.y + 3.0f + 8.0f);
}

TEST_F(NotificationsCard, ShowsTheFirstSixInOrder) {
  w_.draw(with_notifications(numbered(9)));
  TraceItem c = card();
  std::vector<TraceItem> f = frames();
  ASSERT_EQ(f.size(), 6u);
  const TraceItem* subtitle = w_.trace().find_text(kNotificationsSubtitle);
  ASSERT_TRUE(subtitle);
  EXPECT_FLOAT_EQ(f[0].min.y, subtitle->max.y + 3.0f + 8.0f);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f[i].color, SURFACE_SOFT);
    EXPECT_FALSE(f[i].stroke);
    EXPECT_FLOAT_EQ(f[i].rounding, 10.0f);
    EXPECT_FLOAT_EQ(f[i].min.x, c.min.x + 18.0f);
    // Each frame after the first starts 9 points (3 plus 6) below the one before.
    if (i > 0) EXPECT_FLOAT_EQ(f[i].min.y, f[i - 1].max.y + 3.0f + 6.0f);
    std::vector<TraceItem> texts = test::items_inside(w_.trace(), f[i], Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "App \u00b7 Title " + std::to_string(i + 1));
    EXPECT_EQ(texts[0].color, BLACK);
    EXPECT_FLOAT_EQ(texts[0].size, kBodyTextSize);
    EXPECT_FLOAT_EQ(texts[0].min.x, f[i].min.x + 10.0f);
    EXPECT_FLOAT_EQ(texts[0].min.y, f[i].min.y + 10.0f);
    EXPECT_EQ(texts[1].text, "Body " + std::to_string(i + 1));
    EXPECT_EQ(texts[1].color, TEXT_MUTED);
    EXPECT_FLOAT_EQ(texts[1].size, 13.0f);
    EXPECT_EQ(texts[1].family, FontFamily::Proportional);
    EXPECT_NEAR(texts[1].min.y, texts[0].max.y + 3.0f, 0.5f);  // ImGui keeps the cursor on whole points
    // As wide as its lines.
    EXPECT_LT(f[i].max.x - f[i].min.x, 200.0f);
  }
  // With nine notifications, numbers 7 to 9 lie past the six shown and must draw no text at all.
  for (int i = 7; i <= 9; ++i) {
    EXPECT_EQ(w_.trace().find_text("App \u00b7 Title " + std::to_string(i)), nullptr);
    EXPECT_EQ(w_.trace().find_text("Body " + std::to_string(i)), nullptr);
  }
  // The card ends 24 points below the sixth frame: the 6-point gap plus the 18-point padding.
  EXPECT_FLOAT_EQ(c.max.y, f[5].max.y + 6.0f + 18.0f);

  std::vector<TraceItem> b = buttons();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, kClearNotificationsButton);
  EXPECT_FLOAT_EQ(b[0].max.x, c.max.x - 18.0f);
  EXPECT_FLOAT_EQ(b[0].max.x - b[0].min.x, 64.0f);
  EXPECT_FLOAT_EQ(b[0].max.y - b[0].min.y, 30.0f);
  EXPECT_EQ(b[0].color, WHITE);
  EXPECT_EQ(b[0].stroke, CARD_BORDER);
  EXPECT_EQ(b[0].text_color, TEXT_DARK);
}

TEST_F(NotificationsCard, EmptyPartsAndLongText) {
  std::string long_text;
  for (int i = 0; i < 80; ++i) long_text += "wrapping words ";
  // The all-empty notification draws only the separator, and "Mail" with an empty body draws no
  // second text, so its frame is one line plus 10 points above and below.
  w_.draw(with_notifications({{"", "", ""}, {"Mail", "Hi", ""}, {"Chat", "Bob", long_text}}));
  TraceItem c = card();
  std::vector<TraceItem> f = frames();
  ASSERT_EQ(f.size(), 3u);
  std::vector<TraceItem> first = test::items_inside(w_.trace(), f[0], Kind::Text);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].text, " \u00b7 ");
  std::vector<TraceItem> second = test::items_inside(w_.trace(), f[1], Kind::Text);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text, "Mail \u00b7 Hi");
  EXPECT_NEAR(f[1].max.y - f[1].min.y, kBodyTextSize + 20.0f, 0.5f);
  // The long text wraps, and its frame spans the card's inner width.
  std::vector<TraceItem> third = test::items_inside(w_.trace(), f[2], Kind::Text);
  ASSERT_EQ(third.size(), 2u);
  // 80 repetitions of two words wrap onto more than three 13-point lines.
  EXPECT_GT(third[1].max.y - third[1].min.y, 3 * 13.0f);
  EXPECT_FLOAT_EQ(f[2].max.x, c.max.x - 18.0f);
}

TEST_F(NotificationsCard, ClearSendsOneDelete) {
  w_.draw(with_notifications(numbered(7)));
  // There are seven notifications, more than the six shown, and the one clear button still covers
  // them with a single request.
  w_.click(buttons().at(0));
  ASSERT_TRUE(w_.app().toast);
  EXPECT_EQ(w_.app().toast->text, kNotificationsClearedToast);
  ASSERT_TRUE(hub_.wait_for_requests(1, 5s));
  EXPECT_EQ(hub_.requests()[0].request_line, "DELETE /api/notifications HTTP/1.1");
  EXPECT_TRUE(hub_.requests()[0].body.empty());
  // A second request arriving within 300 ms would mean the click sent more than one.
  EXPECT_FALSE(hub_.wait_for_requests(2, 300ms));
}

}  // namespace
}  // namespace kw
