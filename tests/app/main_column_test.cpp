/*
 * Drives one whole frame of the desktop app through a headless UI and checks the widget trace it
 * records: where the header, status pill, banners, cards and footer land, and in what colors and
 * sizes. The Column fixture gives the app a logo in SetUp; draw() puts a snapshot into the app's
 * hub cell, settles the UI and returns its trace, and the helpers pick texts and frames out of
 * that trace. The last two tests check status_pill_look on its own and how desktop_app_update
 * builds the pairing QR texture and schedules the next frame.
 */
#include "app/main_column.h"

#include <gtest/gtest.h>

#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

using Kind = TraceItem::Kind;

// Only error is set; status_pill_look treats any present error as offline, so this drives the red
// pill and the error banner.
HubSnapshot offline() {
  HubSnapshot s;
  s.error = kHubUnreachableText;
  return s;
}

// The pairing URL here is what the QR test later expects to find in app.pairing_qr.
HubSnapshot paired() {
  HubSnapshot s;
  s.pairing = Pairing{"Desk", "linux", "123456", "kw://pair/1", "/tmp"};
  return s;
}

// One frame of the whole window with `snapshot` in the hub cell.
class Column : public ::testing::Test {
 protected:
  // With a logo present, the header trace holds an Image item; WithoutLogoTheTitleStartsTheRow
  // resets it to check the other layout.
  void SetUp() override { app_.brand_logo = load_texture(ui_.textures(), "brand", logo_image(), TextureFilter::Linear); }

  // Two by two RGBA pixels take 2 * 2 * 4 = 16 bytes, all set to 255.
  static RgbaImage logo_image() {
    RgbaImage image;
    image.width = image.height = 2;
    image.pixels.assign(16, 255);
    return image;
  }

  // The returned reference is the UI's single trace, so the next draw() overwrites what an earlier
  // caller still holds.
  const WidgetTrace& draw(const HubSnapshot& snapshot) {
    app_.hub_cell->replace(snapshot);
    ui_.settle([&] { desktop_app_update(app_, ui_.gui()); });
    return ui_.trace();
  }

  // A missing text records a test failure, then returns a shared default item so the caller can
  // read its fields without a null check; those fields mean nothing.
  const TraceItem& text(const char* t) {
    const TraceItem* item = ui_.trace().find_text(t);
    EXPECT_NE(item, nullptr) << t;
    static TraceItem none;
    return item ? *item : none;
  }

  // The frames drawn after the header, top to bottom (banners, cards).
  std::vector<TraceItem> frames_below(float y) {
    // Only Frame items whose top is at or below y are kept; with y = 0 the first after sorting is
    // the header pill, whose top lies above the logo's bottom.
    std::vector<TraceItem> out;
    for (const auto& item : ui_.trace().items) {
      if (item.kind == Kind::Frame && item.min.y >= y) out.push_back(item);
    }
    // std::sort is not stable, so frames that share a top come out in no fixed order.
    std::sort(out.begin(), out.end(), [](const TraceItem& a, const TraceItem& b) { return a.min.y < b.min.y; });
    return out;
  }

  // The footer is drawn last, so its top measures how tall everything above it is.
  float footer_top() { return text(kFooterText).min.y; }

  // Cards are told apart from the pill and banners only by their white fill with the card border
  // stroke.
  static bool is_card(const TraceItem& frame) { return frame.color == WHITE && frame.stroke == CARD_BORDER; }

  // The cards' frames, top to bottom.
  std::vector<TraceItem> cards() {
    std::vector<TraceItem> out;
    for (const auto& frame : frames_below(0.0f)) {
      if (is_card(frame)) out.push_back(frame);
    }
    return out;
  }

  // What the drawn cards take in the column, each with the item spacing after it.
  float card_heights() {
    float sum = 0.0f;
    // Each card counts its height plus 3 points of item spacing; cards 100 and 50 high give 103 +
    // 53 = 156.
    for (const auto& card : cards()) sum += card.max.y - card.min.y + 3.0f;
    return sum;
  }

  test::HeadlessUi ui_;
  DesktopApp app_;
};

TEST_F(Column, HeaderPlacesLogoTitleAndPill) {
  draw(HubSnapshot{});
  const TraceItem* logo = ui_.trace().find(Kind::Image, "");
  ASSERT_NE(logo, nullptr);
  EXPECT_FLOAT_EQ(logo->min.x, 24.0f);
  EXPECT_FLOAT_EQ(logo->min.y, 22.0f);
  EXPECT_FLOAT_EQ(logo->max.x - logo->min.x, 48.0f);
  EXPECT_FLOAT_EQ(logo->max.y - logo->min.y, 48.0f);
  EXPECT_EQ(logo->texture, app_.brand_logo->id());

  const TraceItem& title = text("KestorWillow");
  // Logo left 24 plus its 48 width, then 8 and 10 points of gap, puts the title at 90.
  EXPECT_FLOAT_EQ(title.min.x, 24.0f + 48.0f + 8.0f + 10.0f);
  EXPECT_EQ(title.color, TEXT_DARK);
  EXPECT_FLOAT_EQ(title.size, 28.0f);
  const TraceItem& tagline = text("Your nearby transfer space.");
  EXPECT_EQ(tagline.color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(tagline.size, 13.0f);
  EXPECT_FLOAT_EQ(tagline.min.x, title.min.x);
  EXPECT_GT(tagline.min.y, title.min.y);

  // The pill ends at the column's right edge, 24 + 800 points from the left.
  const TraceItem& ready = text("Ready");
  EXPECT_EQ(ready.color, SUCCESS_FG);
  EXPECT_FLOAT_EQ(ready.size, 12.0f);
  std::vector<TraceItem> frames = frames_below(0.0f);
  ASSERT_FALSE(frames.empty());
  const TraceItem& pill = frames.front();
  EXPECT_EQ(pill.color, SUCCESS_BG);
  // The column starts at 24 and is 800 wide, so the pill's right edge is 824.
  EXPECT_FLOAT_EQ(pill.max.x, 824.0f);
  EXPECT_FLOAT_EQ(ready.min.x - pill.min.x, 12.0f);
  EXPECT_FLOAT_EQ(ready.min.y - pill.min.y, 5.0f);
  EXPECT_LT(pill.min.y, logo->max.y);
}

TEST_F(Column, OfflinePillAndErrorBanner) {
  draw(offline());
  EXPECT_EQ(ui_.trace().find_text("Ready"), nullptr);
  const TraceItem& pill_text = text("Offline");
  EXPECT_EQ(pill_text.color, ALERT_FG);
  const TraceItem& line = text("Hub unavailable: Cannot reach the local hub. Is KestorWillow running?");
  EXPECT_EQ(line.color, ALERT_FG);
  EXPECT_FLOAT_EQ(line.size, kBodyTextSize);
  const TraceItem& hint = text(kHubHintText);
  EXPECT_EQ(hint.color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(hint.size, kSmallTextSize);

  std::vector<TraceItem> frames = frames_below(0.0f);
  ASSERT_GE(frames.size(), 3u);  // the pill, the banner, then the cards
  EXPECT_TRUE(is_card(frames[2]));
  EXPECT_EQ(frames[0].color, ALERT_BG);
  const TraceItem& banner = frames[1];
  EXPECT_EQ(banner.color, ALERT_BG);
  EXPECT_FALSE(banner.stroke);
  EXPECT_FLOAT_EQ(banner.rounding, 12.0f);
  EXPECT_FLOAT_EQ(banner.min.x, 24.0f);
  EXPECT_FLOAT_EQ(banner.max.x, 824.0f);
  // 22 of space, the 48-point header row, item spacing, 14 + 10.
  EXPECT_FLOAT_EQ(banner.min.y, 22.0f + 48.0f + 3.0f + 24.0f);
  EXPECT_FLOAT_EQ(line.min.x - banner.min.x, 12.0f);
  EXPECT_FLOAT_EQ(line.min.y - banner.min.y, 12.0f);
}

TEST_F(Column, ToastBannerAndTheSpacesAroundIt) {
  draw(offline());
  float footer_without = footer_top();
  float error_top_without = frames_below(0.0f)[1].min.y;

  // The toast is drawn above the error banner, so the frame order becomes pill, toast, error,
  // cards.
  set_toast(app_, "Pairing link copied");
  draw(offline());
  const TraceItem& toast_text = text("Pairing link copied");
  EXPECT_EQ(toast_text.color, SUCCESS_FG);
  std::vector<TraceItem> frames = frames_below(0.0f);
  ASSERT_GE(frames.size(), 4u);
  EXPECT_TRUE(is_card(frames[3]));
  const TraceItem& toast = frames[1];
  const TraceItem& error = frames[2];
  EXPECT_EQ(toast.color, SUCCESS_BG);
  EXPECT_FLOAT_EQ(toast.rounding, 12.0f);
  EXPECT_FLOAT_EQ(toast.min.x, 24.0f);
  EXPECT_FLOAT_EQ(toast.max.x, 824.0f);
  // 22 points below the header (plus item spacing), the next block 10 below it.
  EXPECT_FLOAT_EQ(toast.min.y, 22.0f + 48.0f + 3.0f + 22.0f);
  EXPECT_FLOAT_EQ(error.min.y, toast.max.y + 3.0f + 10.0f);
  // The error's top moves from 97 to toast.min + height + 13 = 108 + height, a shift of height +
  // 11, which is the 8 + 3 here.
  EXPECT_FLOAT_EQ(error.min.y - error_top_without, toast.max.y - toast.min.y + 8.0f + 3.0f);
  EXPECT_FLOAT_EQ(footer_top() - footer_without, toast.max.y - toast.min.y + 8.0f + 3.0f);
}

TEST_F(Column, PairingSlotAddsItsSpaceOnlyWithAPairing) {
  draw(HubSnapshot{});
  float without = footer_top();
  float cards_without = card_heights();
  draw(paired());
  std::vector<TraceItem> all = cards();
  ASSERT_FALSE(all.empty());
  // The pairing card is the first card; it and its 12 points are the whole difference.
  EXPECT_TRUE(all[0].min.y < text("Connect a device").min.y && text("Connect a device").max.y < all[0].max.y);
  // A pairing adds only its own card and the 12 points after it; the pill stays Ready because the
  // snapshot carries no error.
  EXPECT_FLOAT_EQ(footer_top() - without, card_heights() - cards_without + 12.0f);
  EXPECT_EQ(ui_.trace().find_text("Ready")->color, SUCCESS_FG);
  EXPECT_EQ(ui_.trace().find_text(hub_error_line(kHubUnreachableText).c_str()), nullptr);
}

TEST_F(Column, FooterAndTheSpacesOfEveryCardSlot) {
  draw(HubSnapshot{});
  const TraceItem& footer = text(kFooterText);
  EXPECT_EQ(footer.color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(footer.size, kSmallTextSize);
  EXPECT_FLOAT_EQ(footer.min.x, 24.0f);
  // Header, 14 + 10, the bridge card's 12 + 12, six cards' 12, then 4, besides the cards drawn.
  float expected = 22.0f + 48.0f + 3.0f + 24.0f + 24.0f + 12.0f * 6 + 4.0f + card_heights();
  // The fixed spaces add up to 22 + 48 + 3 + 24 + 24 + 72 + 4 = 197 points.
  EXPECT_FLOAT_EQ(footer.min.y, expected);
}

TEST_F(Column, ColumnStays800PointsInANarrowWindow) {
  // 500 points is narrower than 24 + 800, so the column keeps its width and overflows instead of
  // shrinking.
  ImGui::GetIO().DisplaySize = ImVec2(500.0f, 700.0f);
  set_toast(app_, "hello");
  draw(HubSnapshot{});
  std::vector<TraceItem> frames = frames_below(0.0f);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_FLOAT_EQ(frames[1].max.x - frames[1].min.x, 800.0f);
  for (const auto& card : cards()) EXPECT_FLOAT_EQ(card.max.x - card.min.x, 800.0f);
}

TEST_F(Column, WithoutLogoTheTitleStartsTheRow) {
  app_.brand_logo.reset();
  draw(HubSnapshot{});
  EXPECT_EQ(ui_.trace().find(Kind::Image, ""), nullptr);
  EXPECT_FLOAT_EQ(text("KestorWillow").min.x, 24.0f);
}

// Sessions alone leave the pill Ready; once error holds any value, however short, the pill turns
// Offline.
TEST(StatusPill, OfflineExactlyWhenTheErrorIsPresent) {
  HubSnapshot s;
  s.sessions.resize(3);
  EXPECT_EQ(status_pill_look(s).text, "Ready");
  EXPECT_EQ(status_pill_look(s).fill, SUCCESS_BG);
  EXPECT_EQ(status_pill_look(s).text_color, SUCCESS_FG);
  s.error = "";
  EXPECT_EQ(status_pill_look(s).text, "Offline");
  EXPECT_EQ(status_pill_look(s).fill, ALERT_BG);
  EXPECT_EQ(status_pill_look(s).text_color, ALERT_FG);
}

// The first frame has no pairing, so no texture loads; it asks for another frame between 1.5 and 2
// seconds from now.
TEST(DesktopAppUpdate, BuildsTheQrInTheFrameAndAsksForTheNextWithinTwoSeconds) {
  test::HeadlessUi ui;
  DesktopApp app;
  ui.settle([&] { desktop_app_update(app, ui.gui()); });
  EXPECT_TRUE(ui.textures().loads.empty());
  ASSERT_TRUE(ui.gui().next_frame_by);
  auto now = std::chrono::steady_clock::now();
  EXPECT_LE(*ui.gui().next_frame_by, now + std::chrono::seconds(2));
  EXPECT_GT(*ui.gui().next_frame_by, now + std::chrono::milliseconds(1500));

  // With a pairing in the cell, the next frame loads exactly one texture, 232 pixels wide, and
  // keeps the pairing URL in pairing_qr.
  app.hub_cell->replace(paired());
  ui.frame([&] { desktop_app_update(app, ui.gui()); });
  ASSERT_EQ(ui.textures().loads.size(), 1u);
  EXPECT_EQ(ui.textures().loads[0].image.width, 232);
  ASSERT_TRUE(app.pairing_qr);
  EXPECT_EQ(app.pairing_qr->url, "kw://pair/1");
}

}  // namespace
}  // namespace kw
