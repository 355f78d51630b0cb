/*
 * Tests what the bridge card shows and how it lays it out. The BridgeTexts tests call
 * bridge_mode_text and bridge_card_content directly with tables of statuses. The BridgeCard
 * fixture runs the whole desktop app headless: it puts a BridgeStatus into app_.bridge_cell,
 * settles the frames and reads the widget trace to find the card, its texts in drawing order and
 * their positions. Clicks go through the headless UI, and a loopback server stands in for the
 * bridge; its recorded requests show what the button posted.
 */
#include "app/cards/bridge_card.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/cards/bridge_texts.h"
#include "app/cards/send_texts.h"
#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "support/card_trace.h"
#include "support/headless_ui.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"
#include "support/test_process.h"

namespace kw {
namespace {

using Kind = TraceItem::Kind;
using test::LoopbackHttpServer;
using test::Reply;
using namespace std::chrono_literals;

// ImGui puts the cursor on whole points after an item: a line of 12.5 points
// moves the next item by 12 or 13.
constexpr float kRounding = 0.5f;

// Only the exact lowercase bytes "open" and "receive" get their own text. Every other value,
// including case or spacing variants and the empty string, reads as watching.
TEST(BridgeTexts, ModeTextsCompareWholeBytes) {
  struct Case {
    std::string mode, shown;
  };
  const std::vector<Case> cases = {
      {"open", "Visible to others"},       {"receive", "Receiving"},
      {"probe", "Watching (not visible)"}, {"?", "Watching (not visible)"},
      {"", "Watching (not visible)"},      {"RECEIVE", "Watching (not visible)"},
      {"Open", "Watching (not visible)"},  {"open ", "Watching (not visible)"},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge_mode_text(c.mode), c.shown) << c.mode;
}

// By the table, the probe hint shows only for exactly "probe", and the enable button only when
// that mode has at least one device. The warning follows the fourth status field. A count of 1
// reads "device", any other "devices", and the largest 64-bit count is printed in full.
TEST(BridgeTexts, WhatTheCardShowsForEachStatus) {
  struct Case {
    BridgeStatus status;
    BridgeCardContent shown;
  };
  const std::vector<Case> cases = {
      {{"probe", 0, true, false}, {true, "Watching (not visible) \u00b7 0 devices nearby", true, false, false}},
      {{"probe", 1, true, false}, {true, "Watching (not visible) \u00b7 1 device nearby", true, true, false}},
      {{"open", 3, true, false}, {true, "Visible to others \u00b7 3 devices nearby", false, false, false}},
      {{"receive", 2, true, true}, {true, "Receiving \u00b7 2 devices nearby", false, false, true}},
      {{"PROBE", 2, true, false}, {true, "Watching (not visible) \u00b7 2 devices nearby", false, false, false}},
      {{"?", 2, true, false}, {true, "Watching (not visible) \u00b7 2 devices nearby", false, false, false}},
      {{"probe", 5, true, true}, {true, "Watching (not visible) \u00b7 5 devices nearby", true, true, true}},
      {{"probe", 18446744073709551615u, true, false},
       {true, "Watching (not visible) \u00b7 18446744073709551615 devices nearby", true, true, false}},
      // Not running: only the box, whatever the last answer held.
      {{"probe", 4, false, true}, {false, "", false, false, false}},
      {{"", 0, false, false}, {false, "", false, false, false}},
  };
  for (const Case& c : cases) {
    BridgeCardContent got = bridge_card_content(c.status);
    EXPECT_EQ(got.running, c.shown.running) << c.status.mode;
    EXPECT_EQ(got.status_line, c.shown.status_line);
    EXPECT_EQ(got.probe_hint, c.shown.probe_hint) << c.shown.status_line;
    EXPECT_EQ(got.enable_button, c.shown.enable_button) << c.shown.status_line;
    EXPECT_EQ(got.auto_accept_warning, c.shown.auto_accept_warning) << c.shown.status_line;
  }
}

// The whole window, one frame at a time, with a bridge status in the cell.
class BridgeCard : public ::testing::Test {
 protected:
  // Points the app at the loopback server and makes /admin/mode answer 200 with {}, so clicks in
  // any test reach a listening bridge.
  void SetUp() override {
    app_.nudge.never = true;  // the prompt would cover the card
    app_.bridge_port = bridge_.port();
    bridge_.on("/admin/mode", Reply::json(200, "{}"));
  }

  // Replaces the cell's status, lets the headless UI settle frames of the whole app, and returns
  // the resulting trace.
  const WidgetTrace& draw(const BridgeStatus& status) {
    app_.bridge_cell->replace(status);
    ui_.settle(frame());
    return ui_.trace();
  }
  std::function<void()> frame() {
    return [this] { desktop_app_update(app_, ui_.gui()); };
  }
  // A missing card fails the test but still returns an empty item, so the caller's checks run on
  // zeros instead of crashing.
  TraceItem bridge_card() {
    auto card = test::card_titled(ui_.trace(), kBridgeTitle);
    EXPECT_TRUE(card);
    return card.value_or(TraceItem{});
  }
  // The card's texts and button labels, top to bottom.
  std::vector<std::string> card_texts() {
    std::vector<std::string> out;
    // Frames are left out, so only texts and button labels remain, in drawing order.
    for (const auto& item : test::items_inside(ui_.trace(), bridge_card()))
      if (item.kind != Kind::Frame) out.push_back(item.text);
    return out;
  }
  // A missing text fails the test and yields one shared empty item, so the returned reference
  // stays valid.
  const TraceItem& text(const std::string& t) {
    const TraceItem* item = ui_.trace().find_text(t);
    EXPECT_NE(item, nullptr) << t;
    static TraceItem none;
    return item ? *item : none;
  }
  // The top of the send card minus the bottom of the bridge card.
  float gap_to_send_card() {
    auto send = test::card_titled(ui_.trace(), kSendTitle);
    EXPECT_TRUE(send);
    // 0 when the send card is missing, after the failed expectation.
    return send ? send->min.y - bridge_card().max.y : 0.0f;
  }

  // Members are built in declared order: the directory, then XDG_CONFIG_HOME pointing to it, then
  // the server, the UI and the app. The app is therefore built with the variable already set to
  // the empty directory.
  test::TempDir config_;
  test::ScopedEnv xdg_{"XDG_CONFIG_HOME", config_.path()};
  LoopbackHttpServer bridge_;
  test::HeadlessUi ui_;
  DesktopApp app_;
};

// Not running, though the status says receive with the fourth field set: only the down box is
// drawn, and no status line or warning.
TEST_F(BridgeCard, NotRunningShowsOnlyTheBox) {
  draw(BridgeStatus{"receive", 3, false, true});
  EXPECT_EQ(card_texts(), (std::vector<std::string>{kBridgeTitle, kBridgeSubtitle, kBridgeDownTitle, kBridgeDownHint}));
  TraceItem card = bridge_card();
  // The card spans x 24 to 824. The inner box is inset 18 on each side and starts 3 + 8 below the
  // subtitle, and the send card begins 3 + 24 below the card.
  EXPECT_FLOAT_EQ(card.min.x, 24.0f);
  EXPECT_FLOAT_EQ(card.max.x, 824.0f);
  EXPECT_EQ(card.color, WHITE);

  const TraceItem& subtitle = text(kBridgeSubtitle);
  std::vector<TraceItem> inner = test::items_inside(ui_.trace(), card);
  auto box = std::find_if(inner.begin(), inner.end(), [](const TraceItem& i) { return i.kind == Kind::Frame; });
  ASSERT_NE(box, inner.end());
  EXPECT_EQ(box->color, SURFACE_SOFT);
  EXPECT_FLOAT_EQ(box->min.y, subtitle.max.y + 3.0f + 8.0f);
  EXPECT_FLOAT_EQ(box->min.x, 24.0f + 18.0f);
  EXPECT_FLOAT_EQ(box->max.x, 824.0f - 18.0f);
  EXPECT_FLOAT_EQ(gap_to_send_card(), 3.0f + 24.0f);
}

// With no status put in the cell, the card draws as not running.
TEST_F(BridgeCard, BeforeTheFirstPollTheBridgeIsNotRunning) {
  ui_.settle(frame());
  EXPECT_EQ(card_texts(), (std::vector<std::string>{kBridgeTitle, kBridgeSubtitle, kBridgeDownTitle, kBridgeDownHint}));
}

// Each line is placed below the one before it: the status 3 + 8 below the subtitle, the hint 3 + 4
// below the status, the button 3 below the hint and the warning 3 below the button. Lines that
// follow text of fractional height allow kRounding.
TEST_F(BridgeCard, ProbeWithDevicesShowsHintButtonAndWarning) {
  draw(BridgeStatus{"probe", 1, true, true});
  const std::string line = "Watching (not visible) \u00b7 1 device nearby";
  EXPECT_EQ(card_texts(), (std::vector<std::string>{kBridgeTitle, kBridgeSubtitle, line, kBridgeProbeHint,
                                                    kEnableReceivingLabel, kBridgeAutoAcceptWarning}));
  const TraceItem& status = text(line);
  EXPECT_EQ(status.color, TEXT_DARK);
  EXPECT_FLOAT_EQ(status.size, kBodyTextSize);
  EXPECT_FLOAT_EQ(status.min.y, text(kBridgeSubtitle).max.y + 3.0f + 8.0f);
  const TraceItem& hint = text(kBridgeProbeHint);
  EXPECT_EQ(hint.color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(hint.size, kSmallTextSize);
  EXPECT_NEAR(hint.min.y, status.max.y + 3.0f + 4.0f, kRounding);
  const TraceItem* button = ui_.trace().find(Kind::Button, kEnableReceivingLabel);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->color, BUTTON_GREY);  // the toolkit's own look
  EXPECT_EQ(button->text_color, TEXT_DARK);
  // The button draws with no border.
  EXPECT_FALSE(button->stroke);
  EXPECT_FLOAT_EQ(button->min.y, hint.max.y + 3.0f);
  EXPECT_FLOAT_EQ(button->min.x, 24.0f + 18.0f);
  const TraceItem& warning = text(kBridgeAutoAcceptWarning);
  EXPECT_EQ(warning.color, WARNING_FG);
  EXPECT_FLOAT_EQ(warning.size, kSmallTextSize);
  EXPECT_NEAR(warning.min.y, button->max.y + 3.0f, kRounding);
}

// With no devices the hint stays but the button goes.
TEST_F(BridgeCard, ProbeWithoutDevicesHasNoButton) {
  draw(BridgeStatus{"probe", 0, true, false});
  EXPECT_EQ(card_texts(), (std::vector<std::string>{kBridgeTitle, kBridgeSubtitle,
                                                    "Watching (not visible) \u00b7 0 devices nearby", kBridgeProbeHint}));
}

// Receive mode has neither hint nor button, so the warning comes straight after the status line.
TEST_F(BridgeCard, ReceivingWithAutoAcceptWarnsBelowTheLine) {
  draw(BridgeStatus{"receive", 2, true, true});
  const std::string line = "Receiving \u00b7 2 devices nearby";
  EXPECT_EQ(card_texts(), (std::vector<std::string>{kBridgeTitle, kBridgeSubtitle, line, kBridgeAutoAcceptWarning}));
  EXPECT_NEAR(text(kBridgeAutoAcceptWarning).min.y, text(line).max.y + 3.0f, kRounding);
}

// The first click sets app_.toast at once, but the toast is drawn only on the next frame, and the
// layout gap stays the same in the click's frame. A second click sets the toast again with a later
// set_at. Each click posts the same body exactly once.
TEST_F(BridgeCard, EachClickPostsOnceAndSetsTheToastForTheNextFrame) {
  draw(BridgeStatus{"probe", 2, true, false});
  const TraceItem button = *ui_.trace().find(Kind::Button, kEnableReceivingLabel);
  float gap = gap_to_send_card();

  ui_.click(test::centre(button), frame());
  // The click's frame still shows the old toast state, and the same gap.
  EXPECT_EQ(ui_.trace().find_text(kReceivingEnabledToast), nullptr);
  EXPECT_FLOAT_EQ(gap_to_send_card(), gap);
  ASSERT_TRUE(app_.toast);
  EXPECT_EQ(app_.toast->text, kReceivingEnabledToast);
  auto first_set = app_.toast->set_at;
  // Waiting for the first request before the second click keeps the two clicks' requests apart
  // when they are counted.
  ASSERT_TRUE(bridge_.wait_for_requests(1, 10s));

  ui_.frame(frame());
  EXPECT_NE(ui_.trace().find_text(kReceivingEnabledToast), nullptr);

  const TraceItem again = *ui_.trace().find(Kind::Button, kEnableReceivingLabel);
  ui_.click(test::centre(again), frame());
  ASSERT_TRUE(bridge_.wait_for_requests(2, 10s));
  EXPECT_GT(app_.toast->set_at, first_set);
  for (const auto& request : bridge_.requests()) {
    EXPECT_EQ(request.request_line, "POST /admin/mode HTTP/1.1");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body, "{\"mode\":\"receive\"}");
  }
  // Two requests in all, one per click, none repeated.
  EXPECT_EQ(bridge_.request_count(), 2u);
}

// With the port pointing where nothing listens, the click still sets the toast in its own frame,
// whether or not the POST reaches anything.
TEST_F(BridgeCard, ABridgeThatIsDownStillGetsTheToast) {
  app_.bridge_port = test::unused_loopback_port();
  draw(BridgeStatus{"probe", 2, true, false});
  ui_.click(test::centre(*ui_.trace().find(Kind::Button, kEnableReceivingLabel)), frame());
  ASSERT_TRUE(app_.toast);
  EXPECT_EQ(app_.toast->text, kReceivingEnabledToast);
}

}  // namespace
}  // namespace kw
