/*
 * Tests draw_pairing_card by drawing it inside a card host in a headless UI, then checking the
 * colour, size and position of each traced frame, text, image and button. The fixture's draw
 * settles the UI on one body and keeps the cursor position the host reports afterwards, so a test
 * can see how much space the card took. The click test draws the same body again in the click
 * frame and in the following frame. This shows that the clipboard output lasts only for the click
 * frame while the toast stays set. The last test drives the whole window update through the hub
 * cell and follows the QR texture across links that encode and links that do not.
 */
#include "app/cards/pairing_card.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "support/card_host.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

using Kind = TraceItem::Kind;

// Fixed pairing: the name and platform show as "Desk · linux", the code as "482913", and the
// fourth field is the pairUrl that the button copies.
const Pairing kPairing{"Desk", "linux", "482913", "http://192.168.1.5:8787/pair?code=482913", "/tmp"};
// An arbitrary texture id. The tests only check that the traced image carries the same id back.
const ImTextureID kQr = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(7));

// A link longer than any level-M code holds.
std::string unencodable_link() { return "http://h/" + std::string(2400, 'x'); }

class PairingCard : public ::testing::Test {
 protected:
  // Settles the UI on a body that draws the card inside test::host_card, storing the host's end
  // cursor in after_, and returns the final trace.
  const WidgetTrace& draw(const std::optional<Pairing>& pairing, std::optional<ImTextureID> qr) {
    ui_.settle([&] { after_ = test::host_card([&] { draw_pairing_card(ui_.gui(), pairing, qr, app_); }); });
    return ui_.trace();
  }

  // A miss fails the test, printing the text, and returns one shared default item. Callers can
  // then keep reading fields without a null check.
  const TraceItem& item(Kind kind, std::string_view text) {
    const TraceItem* found = ui_.trace().find(kind, text);
    EXPECT_NE(found, nullptr) << text;
    static TraceItem none;
    return found ? *found : none;
  }
  const TraceItem& text(std::string_view t) { return item(Kind::Text, t); }

  test::HeadlessUi ui_;
  DesktopApp app_;
  ImVec2 after_;
};

// Without a pairing nothing is traced and the host cursor stays at kHostTop, so the card takes no
// vertical space.
TEST_F(PairingCard, NothingAndNoSpaceWithoutAPairing) {
  draw(std::nullopt, kQr);
  EXPECT_TRUE(ui_.trace().items.empty());
  EXPECT_FLOAT_EQ(after_.y, test::kHostTop);
}

TEST_F(PairingCard, QrImageBesideTheCodeColumn) {
  draw(kPairing, kQr);
  const auto& items = ui_.trace().items;
  ASSERT_FALSE(items.empty());
  const TraceItem& card = items.back();  // the frame is traced when it closes
  ASSERT_EQ(card.kind, Kind::Frame);
  EXPECT_EQ(card.color, WHITE);
  EXPECT_EQ(card.stroke, CARD_BORDER);
  // The card spans x 24 to 824, which is 800 points wide.
  EXPECT_FLOAT_EQ(card.min.x, 24.0f);
  EXPECT_FLOAT_EQ(card.max.x, 824.0f);

  const TraceItem& title = text("Connect a device");
  EXPECT_FLOAT_EQ(title.size, 18.0f);
  EXPECT_EQ(title.color, TEXT_DARK);
  EXPECT_FLOAT_EQ(title.min.x, card.min.x + 18.0f);
  EXPECT_FLOAT_EQ(title.min.y, card.min.y + 18.0f);
  const TraceItem& subtitle = text("Scan with your phone or enter the code below.");
  EXPECT_FLOAT_EQ(subtitle.size, 12.0f);
  EXPECT_EQ(subtitle.color, TEXT_MUTED);

  const TraceItem& qr = item(Kind::Image, "");
  EXPECT_EQ(qr.texture, kQr);
  EXPECT_FLOAT_EQ(qr.max.x - qr.min.x, kQrSide);
  EXPECT_FLOAT_EQ(qr.max.y - qr.min.y, kQrSide);
  EXPECT_FLOAT_EQ(qr.min.x, card.min.x + 18.0f);
  // The QR image sits below the subtitle: 3 points of item spacing plus a 10-point gap.
  EXPECT_FLOAT_EQ(qr.min.y, subtitle.max.y + 3.0f + 10.0f);
  // The card ends 18 points below the QR image, so the image, not the code column, sets the card's
  // height here.
  EXPECT_FLOAT_EQ(card.max.y, qr.max.y + 18.0f);

  const TraceItem& heading = text("PAIRING CODE");
  const TraceItem& code = text("482913");
  const TraceItem& device = text("Desk \u00b7 linux");
  const TraceItem& button = item(Kind::Button, "Copy pairing link");
  const TraceItem& note = text("Pairing stays on your local network.");
  // 8 points of item spacing and 18 of space after the QR code.
  for (const TraceItem* t : {&heading, &code, &device, &button, &note}) EXPECT_FLOAT_EQ(t->min.x, qr.max.x + 26.0f);

  EXPECT_FLOAT_EQ(heading.size, 9.0f);
  EXPECT_EQ(heading.color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(code.size, 38.0f);
  EXPECT_EQ(code.family, FontFamily::Monospace);
  EXPECT_EQ(code.color, ACCENT);
  EXPECT_FLOAT_EQ(device.size, kBodyTextSize);
  EXPECT_EQ(device.color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(note.size, 9.0f);
  EXPECT_EQ(note.color, TEXT_MUTED);

  // ImGui puts lines on whole points, so a 12.5-point line loses half a point.
  EXPECT_NEAR(code.min.y, heading.max.y + 3.0f, 0.5f);
  // Each gap is the 3-point item spacing plus an extra amount: 4 under the code, 12 under the
  // device line and 10 under the button.
  EXPECT_NEAR(device.min.y, code.max.y + 3.0f + 4.0f, 0.5f);
  EXPECT_NEAR(button.min.y, device.max.y + 3.0f + 12.0f, 0.5f);
  EXPECT_NEAR(note.min.y, button.max.y + 3.0f + 10.0f, 0.5f);

  // The copy button is 180 by 34, filled with ACCENT, with white text and no border.
  EXPECT_FLOAT_EQ(button.max.x - button.min.x, 180.0f);
  EXPECT_FLOAT_EQ(button.max.y - button.min.y, 34.0f);
  EXPECT_EQ(button.color, ACCENT);
  EXPECT_EQ(button.text_color, WHITE);
  EXPECT_FALSE(button.stroke);
  EXPECT_FLOAT_EQ(button.rounding, 9.0f);
  EXPECT_FLOAT_EQ(button.size, kButtonTextSize);

  // The row centres the code column on the QR code.
  float column_middle = (heading.min.y + note.max.y) / 2;
  // The tolerance is 1 point because the column's lines are rounded to whole points.
  EXPECT_NEAR(column_middle, (qr.min.y + qr.max.y) / 2, 1.0f);
}

TEST_F(PairingCard, PlaceholderBoxWithoutAQrTexture) {
  draw(kPairing, std::nullopt);
  EXPECT_EQ(ui_.trace().find(Kind::Image, ""), nullptr);
  // The loop keeps the last frame filled with CONTROL_BG, which cannot be the white card frame.
  const TraceItem* box = nullptr;
  for (const auto& item : ui_.trace().items) {
    if (item.kind == Kind::Frame && item.color == CONTROL_BG) box = &item;
  }
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->stroke);
  EXPECT_FLOAT_EQ(box->rounding, 12.0f);
  // The box is kQrSide plus 24 on each axis.
  EXPECT_FLOAT_EQ(box->max.x - box->min.x, kQrSide + 24.0f);
  EXPECT_FLOAT_EQ(box->max.y - box->min.y, kQrSide + 24.0f);

  const TraceItem& waiting = text("Generating QR\u2026");
  EXPECT_EQ(waiting.color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(waiting.size, kBodyTextSize);
  EXPECT_NEAR((waiting.min.x + waiting.max.x) / 2, (box->min.x + box->max.x) / 2, 1.0f);
  EXPECT_NEAR((waiting.min.y + waiting.max.y) / 2, (box->min.y + box->max.y) / 2, 1.0f);

  // The code column stays beside the box.
  const TraceItem& code = text("482913");
  // The column keeps the same 26-point offset after the box as after an image, and the code line
  // lies within the box's height.
  EXPECT_FLOAT_EQ(code.min.x, box->max.x + 26.0f);
  EXPECT_GT(code.min.y, box->min.y);
  EXPECT_LT(code.max.y, box->max.y);
}

// Empty fields do not collapse the layout. The code still takes a 38-point monospace line, and the
// device line keeps its separator as " · ".
TEST_F(PairingCard, EmptyTextsAreDrawnEmpty) {
  draw(Pairing{"", "", "", "", ""}, kQr);
  const TraceItem& heading = text("PAIRING CODE");
  const TraceItem& code = text("");
  EXPECT_FLOAT_EQ(code.min.y, heading.max.y + 3.0f);
  EXPECT_EQ(code.family, FontFamily::Monospace);
  EXPECT_FLOAT_EQ(code.max.y - code.min.y, 38.0f);
  const TraceItem& device = text(" \u00b7 ");
  EXPECT_FLOAT_EQ(device.min.y, code.max.y + 3.0f + 4.0f);
}

TEST_F(PairingCard, CopyButtonSetsTheClipboardOutputAndTheToast) {
  // One pass uses the real link and one uses an empty link. Both set a clipboard output, even an
  // empty one, and both set the toast.
  for (const std::string link : {kPairing.pairUrl, std::string()}) {
    SCOPED_TRACE(link);
    Pairing pairing = kPairing;
    pairing.pairUrl = link;
    draw(pairing, kQr);
    // Before the click, neither an output nor a toast exists.
    EXPECT_FALSE(ui_.gui().clipboard_output);
    EXPECT_FALSE(app_.toast);
    ImVec2 at = test::centre(item(Kind::Button, "Copy pairing link"));
    auto body = [&] { test::host_card([&] { draw_pairing_card(ui_.gui(), pairing, kQr, app_); }); };
    // The time is taken before the click, so set_at must not be earlier than it.
    auto before = std::chrono::steady_clock::now();
    ui_.click(at, body);
    ASSERT_TRUE(ui_.gui().clipboard_output);
    EXPECT_EQ(*ui_.gui().clipboard_output, link);  // empty: the runner leaves the clipboard alone
    ASSERT_TRUE(app_.toast);
    EXPECT_EQ(app_.toast->text, kPairingLinkCopied);
    EXPECT_GE(app_.toast->set_at, before);
    // The output is for the frame of the click only.
    ui_.frame(body);
    EXPECT_FALSE(ui_.gui().clipboard_output);
    // Clears the toast so the next pass starts from none, as its first checks expect.
    app_.toast.reset();
  }
}

// The whole window: the QR texture follows the last link that encoded, the
// button copies the current link, and the toast shows from the next frame.
TEST(PairingCardInWindow, UnencodableLinkKeepsTheEarlierQrAndCopiesTheCurrentLink) {
  test::HeadlessUi ui;
  DesktopApp app;
  auto frame = [&] { desktop_app_update(app, ui.gui()); };
  // Picks the image whose width is exactly kQrSide, comparing floats with ==.
  auto qr_image = [&]() -> const TraceItem* {
    for (const auto& item : ui.trace().items) {
      if (item.kind == Kind::Image && item.max.x - item.min.x == kQrSide) return &item;
    }
    return nullptr;
  };

  HubSnapshot snapshot;
  snapshot.pairing = kPairing;
  // First link: no QR image, the placeholder text shows, and no texture was loaded.
  snapshot.pairing->pairUrl = unencodable_link();
  app.hub_cell->replace(snapshot);
  ui.settle(frame);
  EXPECT_EQ(qr_image(), nullptr);
  EXPECT_NE(ui.trace().find_text("Generating QR\u2026"), nullptr);
  EXPECT_TRUE(ui.textures().loads.empty());

  // A link that encodes gives exactly one texture load, and the image uses that texture.
  snapshot.pairing->pairUrl = kPairing.pairUrl;
  app.hub_cell->replace(snapshot);
  ui.settle(frame);
  ASSERT_NE(qr_image(), nullptr);
  ASSERT_EQ(ui.textures().loads.size(), 1u);
  ImTextureID first = ui.textures().loads[0].id;
  EXPECT_EQ(qr_image()->texture, first);
  EXPECT_EQ(ui.trace().find_text("Generating QR\u2026"), nullptr);

  // Back to an unencodable link: the earlier texture stays and no second load happens.
  snapshot.pairing->pairUrl = unencodable_link();
  app.hub_cell->replace(snapshot);
  ui.settle(frame);
  ASSERT_NE(qr_image(), nullptr);
  EXPECT_EQ(qr_image()->texture, first);
  EXPECT_EQ(ui.textures().loads.size(), 1u);

  const TraceItem* button = ui.trace().find(Kind::Button, "Copy pairing link");
  ASSERT_NE(button, nullptr);
  // The button copies the current link, even though it did not encode.
  ui.click(test::centre(*button), frame);
  EXPECT_EQ(ui.gui().clipboard_output, unencodable_link());
  EXPECT_EQ(ui.trace().find_text(kPairingLinkCopied), nullptr);  // not in the frame of the click
  ui.frame(frame);
  EXPECT_NE(ui.trace().find_text(kPairingLinkCopied), nullptr);
}

}  // namespace
}  // namespace kw
