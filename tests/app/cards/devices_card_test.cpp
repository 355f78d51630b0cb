/*
 * Tests the trusted-devices card by drawing a HubSnapshot through test::WindowFrames, reading the
 * widget trace it leaves, and clicking its buttons while a LoopbackHttpServer plays the hub. The
 * fixture points the app's hub_url at that server before anything is drawn, so every revoke lands
 * there and can be counted. Layout tests compare trace rectangles with the card, the subtitle and
 * each other. Click tests check the toast the app holds and the DELETE requests the server
 * records. They use wait_for_requests with a long timeout to see a request arrive, and with a
 * short one to confirm no further request follows.
 */
#include "app/cards/devices_card.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/card_trace.h"
#include "support/drawn_vertices.h"
#include "support/loopback_http_server.h"
#include "support/window_frames.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Kind = TraceItem::Kind;
using test::LoopbackHttpServer;
using test::Reply;

// Builds a snapshot whose trusted list is the given devices; every other field stays
// default-constructed.
HubSnapshot with_devices(std::vector<Trusted> devices) {
  HubSnapshot s;
  s.trusted = std::move(devices);
  return s;
}

class DevicesCard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every request gets an empty 204, so revokes succeed without per-path routes.
    hub_.otherwise(Reply::status(204));
    w_.app().hub_url = hub_.base_url();
  }

  // Uses EXPECT rather than ASSERT, so a missing card yields an empty TraceItem and the test goes
  // on; the checks that depend on it then fail instead.
  TraceItem card() {
    auto c = test::card_titled(w_.trace(), kDevicesTitle);
    EXPECT_TRUE(c);
    return c.value_or(TraceItem{});
  }
  // Keeps only buttons with exactly this label that lie inside the card, in the order items_inside
  // gives them; the tests pair revokes[i] with rows()[i], so that order must follow the rows.
  std::vector<TraceItem> buttons(const char* text) {
    std::vector<TraceItem> out;
    for (const TraceItem& b : test::items_inside(w_.trace(), card(), Kind::Button)) {
      if (b.text == text) out.push_back(b);
    }
    return out;
  }
  std::vector<TraceItem> rows() { return test::items_inside(w_.trace(), card(), Kind::Frame); }
  // Sorting makes the comparison independent of the order in which the requests reached the
  // server.
  std::vector<std::string> targets() {
    std::vector<std::string> out;
    for (const auto& r : hub_.requests()) out.push_back(r.method + " " + r.target);
    std::sort(out.begin(), out.end());
    return out;
  }

  LoopbackHttpServer hub_;
  test::WindowFrames w_;
};

TEST_F(DevicesCard, EmptyListHasNoRevokeAllButton) {
  w_.draw(HubSnapshot{});
  TraceItem c = card();
  EXPECT_TRUE(test::items_inside(w_.trace(), c, Kind::Button).empty());
  const TraceItem* subtitle = w_.trace().find_text(kDevicesSubtitle);
  const TraceItem* title = w_.trace().find_text(kNoDevicesTitle);
  const TraceItem* hint = w_.trace().find_text(kNoDevicesHint);
  ASSERT_TRUE(subtitle && title && hint);
  std::vector<TraceItem> frames = rows();
  // With no devices the card holds a single frame, the empty-state box, which must contain both
  // the title and the hint.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].color, SURFACE_SOFT);
  EXPECT_FLOAT_EQ(frames[0].rounding, 12.0f);
  // The first frame sits 3 plus 8 points under the subtitle: a subtitle ending at y=100 puts it at
  // 111.
  EXPECT_FLOAT_EQ(frames[0].min.y, subtitle->max.y + 3.0f + 8.0f);
  EXPECT_TRUE(test::holds(frames[0], *title));
  EXPECT_TRUE(test::holds(frames[0], *hint));
}

TEST_F(DevicesCard, OneRowPerDevice) {
  // The middle device has an empty platform and the first id holds a slash, so both edge cases
  // appear in the detail text.
  w_.draw(with_devices({{"a/b", "Pixel 8", "android"}, {"x", "Laptop", ""}, {"y", "Tablet", "ipados"}}));
  TraceItem c = card();
  const TraceItem* subtitle = w_.trace().find_text(kDevicesSubtitle);
  ASSERT_TRUE(subtitle);

  std::vector<TraceItem> all = buttons(kRevokeAllButton);
  ASSERT_EQ(all.size(), 1u);
  // "Revoke all" is right-aligned 18 points inside the card and is 92 by 30 points.
  EXPECT_FLOAT_EQ(all[0].max.x, c.max.x - 18.0f);
  EXPECT_FLOAT_EQ(all[0].max.x - all[0].min.x, 92.0f);
  EXPECT_FLOAT_EQ(all[0].max.y - all[0].min.y, 30.0f);
  EXPECT_EQ(all[0].color, WHITE);
  EXPECT_EQ(all[0].stroke, CARD_BORDER);
  EXPECT_EQ(all[0].text_color, TEXT_DARK);

  std::vector<TraceItem> frames = rows();
  std::vector<TraceItem> revokes = buttons(kRevokeButton);
  ASSERT_EQ(frames.size(), 3u);
  ASSERT_EQ(revokes.size(), 3u);
  EXPECT_FLOAT_EQ(frames[0].min.y, subtitle->max.y + 3.0f + 8.0f);
  const char* names[] = {"Pixel 8", "Laptop", "Tablet"};
  // The detail is "platform · id"; an empty platform keeps the separator with nothing before it,
  // giving " · x".
  const char* details[] = {"android \u00b7 a/b", " \u00b7 x", "ipados \u00b7 y"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const TraceItem& row = frames[i];
    EXPECT_EQ(row.color, SURFACE_SOFT);
    EXPECT_FALSE(row.stroke);
    EXPECT_FLOAT_EQ(row.rounding, 10.0f);
    EXPECT_FLOAT_EQ(row.min.x, c.min.x + 18.0f);
    EXPECT_FLOAT_EQ(row.max.x - row.min.x, 764.0f);
    // Consecutive rows are 3 plus 6 points apart.
    if (i > 0) EXPECT_FLOAT_EQ(row.min.y, frames[i - 1].max.y + 3.0f + 6.0f);

    std::vector<TraceItem> texts = test::items_inside(w_.trace(), row, Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    // The two texts in a row are told apart by matching the device name, not by their order in the
    // trace.
    const TraceItem& name = texts[0].text == names[i] ? texts[0] : texts[1];
    const TraceItem& detail = texts[0].text == names[i] ? texts[1] : texts[0];
    EXPECT_EQ(name.text, names[i]);
    EXPECT_EQ(name.color, BLACK);
    EXPECT_FLOAT_EQ(name.size, kBodyTextSize);
    EXPECT_FLOAT_EQ(name.min.x, row.min.x + 10.0f);
    EXPECT_EQ(detail.text, details[i]);
    EXPECT_EQ(detail.color, TEXT_MUTED);
    EXPECT_FLOAT_EQ(detail.size, kSmallTextSize);
    EXPECT_FLOAT_EQ(detail.min.x, name.max.x + 8.0f);

    const TraceItem& revoke = revokes[i];
    EXPECT_TRUE(test::holds(row, revoke));
    EXPECT_FLOAT_EQ(revoke.max.x, row.max.x - 10.0f);
    EXPECT_FLOAT_EQ(revoke.min.y, row.min.y + 10.0f);
    EXPECT_FLOAT_EQ(revoke.max.x - revoke.min.x, 64.0f);
    EXPECT_FLOAT_EQ(revoke.max.y - revoke.min.y, 26.0f);
    EXPECT_EQ(revoke.color, WHITE);
    EXPECT_EQ(revoke.stroke, CARD_BORDER);
    EXPECT_FLOAT_EQ(revoke.rounding, 9.0f);
    // The row is as tall as its button; both labels are centred on it.
    EXPECT_FLOAT_EQ(row.max.y - row.min.y, 26.0f + 20.0f);
  }
  // 6 points after the last row too.
  EXPECT_FLOAT_EQ(c.max.y, frames[2].max.y + 6.0f + 18.0f);
}

TEST_F(DevicesCard, LongNamesStayOnOneLine) {
  // 300 characters, far wider than a row.
  std::string name(300, 'n');
  w_.draw(with_devices({{"id", name, "android"}}));
  const TraceItem* label = w_.trace().find_text(name);
  ASSERT_TRUE(label);
  // A height of one body-text line shows the name was not wrapped.
  EXPECT_FLOAT_EQ(label->max.y - label->min.y, kBodyTextSize);
  // ... clipped where "Revoke" begins, the detail after it too.
  std::vector<TraceItem> revoke = buttons(kRevokeButton);
  ASSERT_EQ(revoke.size(), 1u);
  // Reads test::visible_right_end for the name and detail colours over the revoke button's height;
  // it must fall no further than 200 points and no nearer than 8 points left of the button.
  float right = test::visible_right_end({BLACK, TEXT_MUTED}, revoke[0].min.y, revoke[0].max.y);
  EXPECT_GT(right, revoke[0].min.x - 200.0f);
  EXPECT_LE(right, revoke[0].min.x - 8.0f);
}

TEST_F(DevicesCard, RevokeSendsOneDeleteForItsDevice) {
  w_.draw(with_devices({{"a/b", "Pixel 8", "android"}, {"../pairing", "Odd", "linux"}}));
  w_.click(buttons(kRevokeButton)[1]);
  ASSERT_TRUE(w_.app().toast);
  EXPECT_EQ(w_.app().toast->text, kDeviceRevokedToast);
  ASSERT_TRUE(hub_.wait_for_requests(1, 5s));
  // The slash in "../pairing" is sent as %2F while the dots stay, so the whole id remains one
  // segment under /api/trusted/.
  EXPECT_EQ(hub_.requests()[0].request_line, "DELETE /api/trusted/..%2Fpairing HTTP/1.1");
  // A second request within 300 ms would mean the click was handled twice.
  EXPECT_FALSE(hub_.wait_for_requests(2, 300ms));
}

// An empty id forms no request (the path would name every device); the
// toasts show all the same.
TEST_F(DevicesCard, AnEmptyIdSendsNothing) {
  w_.draw(with_devices({{"", "Nameless", "android"}, {"b", "B", ""}}));
  // The first row has the empty id; its revoke still shows the toast but reaches no server.
  w_.click(buttons(kRevokeButton)[0]);
  ASSERT_TRUE(w_.app().toast);
  EXPECT_EQ(w_.app().toast->text, kDeviceRevokedToast);
  EXPECT_FALSE(hub_.wait_for_requests(1, 500ms));

  w_.frame();  // the toast banner moves the cards down
  w_.click(buttons(kRevokeAllButton)[0]);
  EXPECT_EQ(w_.app().toast->text, kRevokingAllToast);
  ASSERT_TRUE(hub_.wait_for_requests(1, 5s));
  EXPECT_FALSE(hub_.wait_for_requests(2, 500ms));
  // Revoke all skips the empty id too, so only "b" gets a DELETE.
  EXPECT_EQ(targets(), (std::vector<std::string>{"DELETE /api/trusted/b"}));
}

TEST_F(DevicesCard, ADeviceMovedIntoTheRowBetweenPressAndReleaseIsNotRevoked) {
  w_.draw(with_devices({{"a", "A", ""}, {"b", "B", ""}, {"c", "C", ""}}));
  ImVec2 at = test::centre(buttons(kRevokeButton)[1]);
  // Moving the mouse in one frame and pressing in the next registers the press over the button.
  w_.ui().set_mouse(at, false);
  w_.frame();
  w_.ui().set_mouse(at, true);
  w_.frame();
  // "b" went away on the hub; "c" now has the second row.
  w_.app().hub_cell->replace(with_devices({{"a", "A", ""}, {"c", "C", ""}}));
  w_.ui().set_mouse(at, false);
  w_.frame();
  // Confirms the release happened over a revoke button, now that of "c", so the lack of a request
  // is not simply a missed click.
  EXPECT_NEAR(test::centre(buttons(kRevokeButton)[1]).y, at.y, 0.5f);
  EXPECT_FALSE(w_.app().toast);
  EXPECT_FALSE(hub_.wait_for_requests(1, 300ms));
}

TEST_F(DevicesCard, RevokeAllSendsOneDeletePerDeviceOfTheFrame) {
  // Two devices share the id "same"; each gets its own DELETE, with no deduplication.
  w_.draw(with_devices({{"a/b", "Pixel 8", "android"}, {"same", "One", ""}, {"same", "Two", ""}}));
  w_.click(buttons(kRevokeAllButton)[0]);
  ASSERT_TRUE(w_.app().toast);
  EXPECT_EQ(w_.app().toast->text, kRevokingAllToast);
  ASSERT_TRUE(hub_.wait_for_requests(3, 5s));
  EXPECT_FALSE(hub_.wait_for_requests(4, 300ms));
  EXPECT_EQ(targets(), (std::vector<std::string>{"DELETE /api/trusted/a%2Fb", "DELETE /api/trusted/same",
                                                 "DELETE /api/trusted/same"}));
  // Revokes are bodyless DELETEs.
  for (const auto& r : hub_.requests()) EXPECT_TRUE(r.body.empty());
}

TEST_F(DevicesCard, RevokeAllWithOneDeviceSendsOneDelete) {
  w_.draw(with_devices({{"only", "Pixel 8", "android"}}));
  w_.click(buttons(kRevokeAllButton)[0]);
  EXPECT_EQ(w_.app().toast->text, kRevokingAllToast);
  ASSERT_TRUE(hub_.wait_for_requests(1, 5s));
  EXPECT_FALSE(hub_.wait_for_requests(2, 300ms));
  EXPECT_EQ(targets(), (std::vector<std::string>{"DELETE /api/trusted/only"}));
}

}  // namespace
}  // namespace kw
