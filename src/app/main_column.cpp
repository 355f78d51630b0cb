/*
 * Lays out the window's one scrolling column for a frame: draw_content_margins indents it by
 * kColumnMargin and bounds it at kColumnWidth, then draw_main_column stacks the header, optional
 * toast and hub-error banners, the cards and the footer with fixed gaps. The header measures its
 * title block and status pill before drawing, so its Row is as tall as the tallest of logo, title
 * and pill. Choices made inside the column act in the same frame: receiving is enabled right after
 * the bridge card, and the send flow runs after the send card, holding up the cards below it until
 * its dialogs return.
 */
#include "app/main_column.h"

#include <algorithm>

#include "app/cards/bridge_card.h"
#include "app/cards/clipboard_card.h"
#include "app/cards/devices_card.h"
#include "app/cards/inbox_card.h"
#include "app/cards/notifications_card.h"
#include "app/cards/pairing_card.h"
#include "app/cards/recent_files_card.h"
#include "app/cards/send_card.h"
#include "app/cards/send_flow.h"
#include "app/desktop_app.h"
#include "app/prompt/enable_bridge_receiving.h"
#include "app/widgets/images.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"

namespace kw {

namespace {

const TextStyle kTitleStyle{.size = 28.0f, .color = TEXT_DARK, .strong = true, .wrap = false};
const TextStyle kTaglineStyle{.size = 13.0f, .color = TEXT_MUTED, .wrap = false};
const TextStyle kPillTextStyle{.size = 12.0f, .strong = true, .wrap = false};
// Padding on each side of the pill's text; status_pill_size adds it twice per axis so the reserved
// size matches the Frame drawn with it.
const ImVec2 kPillMargin{12.0f, 5.0f};
constexpr const char* kTitle = "KestorWillow";
constexpr const char* kTagline = "Your nearby transfer space.";

// Shared by the toast and hub-error banners; only the fill differs.
FrameStyle banner_style(Rgb fill) {
  FrameStyle style;
  style.margin = ImVec2(12.0f, 12.0f);
  style.rounding = 12.0f;
  style.fill = fill;
  return style;
}

// Measures without drawing: the wider line's width, and both heights plus the style's item spacing
// between the two stacked labels.
ImVec2 title_block_size(GuiContext& gui) {
  ImVec2 a = text_size(gui, kTitle, kTitleStyle);
  ImVec2 b = text_size(gui, kTagline, kTaglineStyle);
  return ImVec2(std::max(a.x, b.x), a.y + ImGui::GetStyle().ItemSpacing.y + b.y);
}

// Text size plus the margin on both sides, e.g. a 40×14 text gives 64×24.
ImVec2 status_pill_size(GuiContext& gui, const HubSnapshot& snapshot) {
  ImVec2 t = text_size(gui, status_pill_look(snapshot).text, kPillTextStyle);
  return ImVec2(t.x + 2 * kPillMargin.x, t.y + 2 * kPillMargin.y);
}

void draw_toast_banner(GuiContext& gui, const std::string& text) {
  Frame frame(gui, banner_style(SUCCESS_BG));
  label(gui, text, TextStyle{.size = kBodyTextSize, .color = SUCCESS_FG, .strong = true});
}

void draw_hub_error_banner(GuiContext& gui, const std::string& error) {
  Frame frame(gui, banner_style(ALERT_BG));
  label(gui, hub_error_line(error), TextStyle{.size = kBodyTextSize, .color = ALERT_FG});
  label(gui, kHubHintText, TextStyle{.size = kSmallTextSize, .color = TEXT_MUTED});
}

}  // namespace

// Only whether an error is set matters here; its text is shown by the error banner instead.
PillLook status_pill_look(const HubSnapshot& snapshot) {
  if (snapshot.error) return PillLook{"Offline", ALERT_BG, ALERT_FG};
  return PillLook{"Ready", SUCCESS_BG, SUCCESS_FG};
}

std::string hub_error_line(std::string_view error) {
  return "Hub unavailable: " + std::string(error);
}

void draw_title_block(GuiContext& gui) {
  ImGui::BeginGroup();
  label(gui, kTitle, kTitleStyle);
  label(gui, kTagline, kTaglineStyle);
  ImGui::EndGroup();
}

void draw_status_pill(GuiContext& gui, const HubSnapshot& snapshot) {
  PillLook look = status_pill_look(snapshot);
  FrameStyle style;
  style.margin = kPillMargin;
  // Far above half the pill's height, so its ends come out round.
  style.rounding = 999.0f;
  style.fill = look.fill;
  // Not stretched, so the frame keeps to its content and fits the width place_right reserved.
  style.stretch = false;
  Frame frame(gui, style);
  TextStyle text = kPillTextStyle;
  text.color = look.text_color;
  label(gui, look.text, text);
}

void draw_header(GuiContext& gui, std::optional<ImTextureID> logo, const HubSnapshot& snapshot) {
  ImVec2 title = title_block_size(gui);
  ImVec2 pill = status_pill_size(gui, snapshot);
  // Without a logo it adds nothing, and the taller of title block and pill sets the row height.
  float height = std::max({logo ? kLogoSize : 0.0f, title.y, pill.y});
  Row row(height);
  if (logo) {
    row.place_left(ImVec2(kLogoSize, kLogoSize));
    premultiplied_image(gui, *logo, ImVec2(kLogoSize, kLogoSize));
    row.space(10.0f);
  }
  // Each place call precedes its drawing call, using the size measured above.
  row.place_left(title);
  draw_title_block(gui);
  row.place_right(pill);
  draw_status_pill(gui, snapshot);
}

void draw_main_column(GuiContext& gui, const ColumnInputs& in) {
  const HubSnapshot& snapshot = in.snapshot;
  draw_header(gui, in.logo, snapshot);
  // With a toast the gap before it is 14 + 8, then 10 after; without one the cards start 24 points
  // below the header.
  add_space(14.0f);
  if (in.toast_text) {
    add_space(8.0f);
    draw_toast_banner(gui, *in.toast_text);
  }
  add_space(10.0f);
  if (snapshot.error) {
    draw_hub_error_banner(gui, *snapshot.error);
    add_space(10.0f);
  }
  if (snapshot.pairing) {
    draw_pairing_card(gui, snapshot.pairing, in.pairing_qr, in.app);
    add_space(12.0f);
  }
  // The card only reports the click; the prompt runs after the card and its gap are laid out.
  const bool enable_receiving = draw_bridge_card(gui, in.app);
  add_space(12.0f);
  if (enable_receiving) enable_bridge_receiving(in.app);
  add_space(12.0f);
  // Set by the send card only when a peer is picked this frame.
  std::optional<DiscoveredPeer> send_target;
  draw_send_card(gui, in.peers, send_target);
  add_space(12.0f);
  // The dialogs block this thread; the rest of the column waits for them.
  if (send_target) send_file_flow(in.app, *send_target);
  draw_inbox_card(gui, snapshot.sessions, in.hub_url);
  add_space(12.0f);
  draw_clipboard_card(gui, in.app, snapshot.clipboard);
  add_space(12.0f);
  draw_devices_card(gui, in.app, snapshot.trusted);
  add_space(12.0f);
  draw_notifications_card(gui, in.app, snapshot.notifications);
  add_space(12.0f);
  draw_recent_files_card(gui, snapshot.files, snapshot.pairing);
  add_space(12.0f);
  // 12 + 4 gives 16 points above the footer.
  add_space(4.0f);
  label(gui, kFooterText, TextStyle{.size = kSmallTextSize, .color = TEXT_MUTED});
  add_space(20.0f);
}

// With the cursor at x 0, the column starts at 24 and its region ends at 824; the group makes the
// whole column one item for the scroll area.
void draw_content_margins(GuiContext& gui, const ColumnInputs& in) {
  ImVec2 start = ImGui::GetCursorScreenPos();
  float left = start.x + kColumnMargin;
  ImGui::SetCursorScreenPos(ImVec2(left, start.y));
  RegionScope region(left + kColumnWidth);
  ImGui::BeginGroup();
  draw_main_column(gui, in);
  ImGui::EndGroup();
}

}  // namespace kw
