#include "app/cards/send_card.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cards/send_texts.h"
#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "support/card_trace.h"
#include "support/drawn_vertices.h"
#include "support/headless_ui.h"
#include "support/scoped_env.h"
#include "support/stand_in_programs.h"
#include "support/test_process.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using Kind = TraceItem::Kind;

DiscoveredPeer peer(std::string name, std::string short_tag, std::string addr) {
  // The service name is the display name with a suffix. Platform is "android", port is 53317, and
  // short_tag may be empty.
  return DiscoveredPeer{name + "._kw._tcp.local.", name, "android", std::move(short_tag), std::move(addr), 53317};
}

class SendCard : public ::testing::Test {
 protected:
  // Replaces the whole peer list in the cell, then settles the UI on full window frames.
  const WidgetTrace& draw(std::vector<DiscoveredPeer> peers) {
    app_.peer_cell->replace(std::move(peers));
    ui_.settle(frame());
    return ui_.trace();
  }
  std::function<void()> frame() {
    return [this] { desktop_app_update(app_, ui_.gui()); };
  }
  TraceItem card() {
    auto found = test::card_titled(ui_.trace(), kSendTitle);
    EXPECT_TRUE(found);
    return found.value_or(TraceItem{});
  }
  std::vector<TraceItem> buttons() { return test::items_inside(ui_.trace(), card(), Kind::Button); }
  // The card's texts, top to bottom.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& item : test::items_inside(ui_.trace(), card(), Kind::Text)) out.push_back(item.text);
    return out;
  }

  test::HeadlessUi ui_;
  DesktopApp app_;
};

TEST_F(SendCard, NoPhoneShowsOnlyTheBox) {
  draw({});
  // With no peers, only the title, subtitle and the empty-state texts show, and there are no
  // buttons.
  EXPECT_EQ(texts(), (std::vector<std::string>{kSendTitle, kSendSubtitle, kNoPhoneTitle, kNoPhoneHint}));
  EXPECT_TRUE(buttons().empty());
}

TEST_F(SendCard, OneRowPerPeerInListOrder) {
  std::vector<DiscoveredPeer> peers = {peer("Alpha", "A1", "10.0.0.1"), peer("beta", "", "10.0.0.2"),
                                       peer("Gamma", "G3", "10.0.0.3"), peer("Zed", "Z4", "10.0.0.4")};
  draw(peers);
  // Rows keep list order, with no sorting by name. An empty short tag still gives "android · ".
  EXPECT_EQ(texts(), (std::vector<std::string>{kSendTitle, kSendSubtitle, "Alpha", "android \u00b7 A1", "beta",
                                                "android \u00b7 ", "Gamma", "android \u00b7 G3", "Zed",
                                                "android \u00b7 Z4"}));
  std::vector<TraceItem> rows = buttons();
  ASSERT_EQ(rows.size(), 4u);
  const TraceItem* subtitle = ui_.trace().find_text(kSendSubtitle);
  EXPECT_FLOAT_EQ(rows[0].min.y, subtitle->max.y + 3.0f + 8.0f);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TraceItem& b = rows[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(b.color, ACCENT);
    EXPECT_EQ(b.text_color, WHITE);
    EXPECT_FALSE(b.stroke);
    EXPECT_FLOAT_EQ(b.rounding, 9.0f);
    // Buttons are 100 by 30, and each ends at 806: the card's right edge (824) less its 18-point
    // margin.
    EXPECT_FLOAT_EQ(b.max.x - b.min.x, 100.0f);
    EXPECT_FLOAT_EQ(b.max.y - b.min.y, 30.0f);
    EXPECT_FLOAT_EQ(b.max.x, 824.0f - 18.0f);  // the row's right end
    // Each row (30 points high) is followed by the item spacing and 4 points.
    if (i > 0) EXPECT_FLOAT_EQ(b.min.y - rows[i - 1].min.y, 30.0f + 3.0f + 4.0f);
  }
  // The last row's 4 points too, then the card's 18-point margin.
  EXPECT_FLOAT_EQ(card().max.y, rows.back().max.y + 4.0f + 18.0f);

  const TraceItem* name = ui_.trace().find_text("Alpha");
  const TraceItem* detail = ui_.trace().find_text("android \u00b7 A1");
  EXPECT_EQ(name->color, TEXT_DARK);
  EXPECT_FLOAT_EQ(name->size, kBodyTextSize);
  // The name starts at the card's left edge (24) plus its 18-point margin, and the detail starts 8
  // points after the name.
  EXPECT_FLOAT_EQ(name->min.x, 24.0f + 18.0f);
  EXPECT_EQ(detail->color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(detail->size, kSmallTextSize);
  EXPECT_FLOAT_EQ(detail->min.x, name->max.x + 8.0f);
  // Centred on the row.
  EXPECT_NEAR((name->min.y + name->max.y) / 2, (rows[0].min.y + rows[0].max.y) / 2, 1.0f);
  EXPECT_NEAR((detail->min.y + detail->max.y) / 2, (rows[0].min.y + rows[0].max.y) / 2, 1.0f);
}

// A long name and the text after it are clipped where the button begins.
TEST_F(SendCard, ALongNameEndsWhereTheButtonBegins) {
  std::string name;
  for (int i = 0; i < 20; ++i) name += "Wide phone name ";
  draw({peer(name, "LP", "10.0.0.9")});
  std::vector<TraceItem> rows = buttons();
  ASSERT_EQ(rows.size(), 1u);
  const TraceItem& button = rows[0];
  ASSERT_NE(ui_.trace().find_text(name), nullptr);
  // Whatever is drawn in the name and detail colours across the row's height must end at least 8
  // points before the button and no more than 200 before it.
  float right = test::visible_right_end({TEXT_DARK, TEXT_MUTED}, button.min.y, button.max.y);
  EXPECT_GT(right, button.min.x - 200.0f);  // the name is drawn up to there
  EXPECT_LE(right, button.min.x - 8.0f);
}

// A click runs the whole flow in its frame, with the clicked row's peer; the
// toast shows from the next frame.
TEST_F(SendCard, ClickRunsTheFlowForThatRow) {
  test::StandInPrograms programs;
  test::TempDir home;
  test::ScopedEnv home_env("HOME", home.path());
  const fs::path notify = programs.root() / "notify.args";
  // The picker call prints /srv/a.txt. Any other zenity call records its arguments to entry.args
  // and prints 246810.
  programs.add("zenity",
               "case \"$1\" in --file-selection) echo /srv/a.txt ;; *) " + test::record_args_to(programs.root() / "entry.args") +
                   " echo 246810 ;; esac\n");
  programs.add("kestorwillow-send", test::record_args_to(programs.root() / "sender.args"));
  // The arguments go to n.tmp and are then renamed, so waiting for notify sees them complete.
  programs.add("notify-send", test::record_args_to(programs.root() / "n.tmp") + "mv " +
                                  test::sh_quote((programs.root() / "n.tmp").string()) + " " +
                                  test::sh_quote(notify.string()) + "\n");

  draw({peer("Alpha", "A1", "10.0.0.1"), peer("Lab phone", "LP", "10.0.0.2")});
  TraceItem second = buttons().at(1);
  // The toast is set within the click frame, but it is only drawn from the next frame.
  ui_.click(test::centre(second), frame());
  ASSERT_TRUE(app_.toast);
  EXPECT_EQ(app_.toast->text, "Waiting for Lab phone to accept\u2026");
  EXPECT_EQ(ui_.trace().find_text(app_.toast->text), nullptr);
  ui_.frame(frame());
  EXPECT_NE(ui_.trace().find_text("Waiting for Lab phone to accept\u2026"), nullptr);

  ASSERT_TRUE(test::wait_for_file(notify));
  EXPECT_EQ(test::recorded_args(notify), (std::vector<std::string>{"KestorWillow", "Sent to Lab phone"}));
  // The hub URL is built from the second peer's address and port, the code comes from the entry
  // dialog and the path from the picker.
  EXPECT_EQ(test::recorded_args(programs.root() / "sender.args"),
            (std::vector<std::string>{"--hub", "http://10.0.0.2:53317", "--code", "246810", "/srv/a.txt"}));
  EXPECT_EQ(test::recorded_args(programs.root() / "entry.args").at(2),
            "--text=Enter the 6-digit code shown on Lab phone");
}

}  // namespace
}  // namespace kw
