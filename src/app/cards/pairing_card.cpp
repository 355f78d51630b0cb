/*
 * Measures and draws the pairing card: a QR image or placeholder box on the left, and a column
 * with code, device line, copy-link button and note on the right. draw_pairing_row sizes both
 * sides before drawing anything, and pairing_code_size predicts the column from the same styles
 * and gaps that draw_pairing_code uses. The device line is cached in gui.composed_texts, keyed on
 * name and platform. The copy button puts the link in gui.clipboard_output and sets a toast.
 */
#include "app/cards/pairing_card.h"

#include <algorithm>
#include <cmath>

#include "app/cards/pairing_texts.h"
#include "app/desktop_app.h"
#include "app/widgets/buttons.h"
#include "app/widgets/card_chrome.h"
#include "app/widgets/images.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"

namespace kw {

namespace {

constexpr float kPlaceholderMargin = 12.0f;
constexpr float kQrToCodeSpace = 18.0f;
const ImVec2 kCopyButtonMin{180.0f, 34.0f};

const TextStyle kCodeHeadingStyle{.size = kSmallTextSize, .color = TEXT_MUTED, .strong = true};
const TextStyle kCodeStyle{.size = 38.0f, .family = FontFamily::Monospace, .color = ACCENT, .strong = true};
const TextStyle kDeviceStyle{.size = kBodyTextSize, .color = TEXT_MUTED};
const TextStyle kNoteStyle{.size = kSmallTextSize, .color = TEXT_MUTED};
const TextStyle kPlaceholderStyle{.size = kBodyTextSize, .color = TEXT_MUTED, .wrap = false};

ButtonLook copy_button_look() { return coloured_button(ACCENT, kCopyButtonMin); }

FrameStyle placeholder_style() {
  FrameStyle style;
  style.margin = ImVec2(kPlaceholderMargin, kPlaceholderMargin);
  style.rounding = 12.0f;
  style.fill = CONTROL_BG;
  // Sized to its content: a box over the rest of the row would leave the
  // code column no room.
  style.stretch = false;
  style.min_content = ImVec2(kQrSide, kQrSide);
  return style;
}

ImVec2 qr_block_size(std::optional<ImTextureID> qr) {
  if (qr) return ImVec2(kQrSide, kQrSide);
  // Without a texture the placeholder frame adds its margin on each side, so the row reserves its
  // outer size: 220 + 2 × 12 = 244 points square.
  float side = kQrSide + 2 * kPlaceholderMargin;
  return ImVec2(side, side);
}

// "name · platform", made again only when the pairing changes.
const std::string& kept_device_line(GuiContext& gui, const Pairing& pairing) {
  return gui.composed_texts.get("pairing-device", {pairing.name, pairing.platform},
                                [&] { return pairing_device_line(pairing); });
}

// The code column's size when its labels wrap at `width`.
ImVec2 pairing_code_size(GuiContext& gui, const Pairing& pairing, float width) {
  const float gap = ImGui::GetStyle().ItemSpacing.y;
  ImVec2 parts[] = {
      text_size(gui, kPairingCodeHeading, kCodeHeadingStyle, width),
      text_size(gui, pairing.pairCode, kCodeStyle, width),
      text_size(gui, kept_device_line(gui, pairing), kDeviceStyle, width),
      card_button_size(gui, kCopyPairingLinkLabel, copy_button_look()),
      text_size(gui, kPairingNote, kNoteStyle, width),
  };
  // Must match draw_pairing_code: 4, 12 and 10 are its add_space gaps, and four item spacings fall
  // between the five parts. Changing one side without the other misjudges the row height.
  ImVec2 size(0.0f, 4.0f + 12.0f + 10.0f + gap * (std::size(parts) - 1));
  for (const ImVec2& p : parts) {
    // Width is the widest part; height is the sum of all parts.
    size.x = std::max(size.x, p.x);
    size.y += p.y;
  }
  return size;
}

}  // namespace

void copy_pairing_link(GuiContext& gui, const Pairing& pairing, DesktopApp& app) {
  gui.clipboard_output = pairing.pairUrl;
  set_toast(app, kPairingLinkCopied);
}

void draw_qr_placeholder(GuiContext& gui) {
  ImVec2 text = text_size(gui, kQrPlaceholderText, kPlaceholderStyle);
  ImVec2 at = ImGui::GetCursorScreenPos();
  // Centres the label in the kQrSide square. floor keeps it on whole pixels, and max(0) stops text
  // wider than the square from starting left of the box.
  ImGui::SetCursorScreenPos(ImVec2(at.x + std::max(0.0f, std::floor((kQrSide - text.x) * 0.5f)),
                                   at.y + std::max(0.0f, std::floor((kQrSide - text.y) * 0.5f))));
  label(gui, kQrPlaceholderText, kPlaceholderStyle);
}

void draw_pairing_code(GuiContext& gui, const Pairing& pairing, DesktopApp& app) {
  ImGui::BeginGroup();
  label(gui, kPairingCodeHeading, kCodeHeadingStyle);
  label(gui, pairing.pairCode, kCodeStyle);
  add_space(4.0f);
  label(gui, kept_device_line(gui, pairing), kDeviceStyle);
  add_space(12.0f);
  if (card_button(gui, kCopyPairingLinkLabel, copy_button_look())) copy_pairing_link(gui, pairing, app);
  add_space(10.0f);
  label(gui, kPairingNote, kNoteStyle);
  ImGui::EndGroup();
}

void draw_pairing_row(GuiContext& gui, std::optional<ImTextureID> qr, const Pairing& pairing,
                      DesktopApp& app) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  ImVec2 qr_size = qr_block_size(qr);
  // What is left after the QR block, the row spacing and the 18-point gap becomes the wrap width
  // for the code column's labels.
  float code_width = available_width() - qr_size.x - spacing - kQrToCodeSpace;
  ImVec2 code_size = pairing_code_size(gui, pairing, code_width);
  // The row takes the taller of its two sides.
  Row row(std::max(qr_size.y, code_size.y));
  row.place_left(qr_size);
  if (qr) {
    image(gui, *qr, ImVec2(kQrSide, kQrSide));
  } else {
    // The placeholder text is drawn while `box` is alive, inside this else block.
    Frame box(gui, placeholder_style());
    draw_qr_placeholder(gui);
  }
  row.space(kQrToCodeSpace);
  row.place_left(code_size);
  draw_pairing_code(gui, pairing, app);
}

void draw_pairing_card(GuiContext& gui, const std::optional<Pairing>& pairing,
                       std::optional<ImTextureID> qr, DesktopApp& app) {
  // No pairing, no card: nothing is drawn and no ID is pushed.
  if (!pairing) return;
  // The ID scope keeps this card's widget IDs, such as the copy button's, apart from same-labelled
  // widgets in other cards.
  ImGui::PushID("pairing-card");
  card_frame(gui, [&] {
    draw_section_header(gui, kPairingTitle, kPairingSubtitle);
    add_space(10.0f);
    draw_pairing_row(gui, qr, *pairing, app);
  });
  ImGui::PopID();
}

}  // namespace kw
