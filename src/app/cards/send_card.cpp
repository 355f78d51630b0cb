/*
 * Draws the send card: a header, then either an empty state or one row per discovered peer. Each
 * row has the name, the detail line and a right-aligned Send file button. A click copies that
 * row's peer into the caller's send_target; the card itself starts nothing. Each row gets its own
 * ID scope from the peer's full name.
 */
#include "app/cards/send_card.h"

#include <imgui.h>

#include "app/cards/send_texts.h"
#include "app/widgets/buttons.h"
#include "app/widgets/card_chrome.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"

namespace kw {

namespace {

const TextStyle kNameStyle{.size = kBodyTextSize, .color = TEXT_DARK, .strong = true, .wrap = false};
const TextStyle kDetailStyle{.size = kSmallTextSize, .color = TEXT_MUTED, .wrap = false};
const ButtonLook kSendButtonLook = coloured_button(ACCENT, ImVec2(100.0f, 30.0f));

}  // namespace

void draw_send_file_button(GuiContext& gui, const DiscoveredPeer& peer,
                           std::optional<DiscoveredPeer>& send_target) {
  if (card_button(gui, kSendFileLabel, kSendButtonLook)) send_target = peer;
}

void draw_peer_row(GuiContext& gui, const DiscoveredPeer& peer,
                   std::optional<DiscoveredPeer>& send_target) {
  // Measured first so that name_and_detail_row can keep the button's width free. The callback then
  // places the button at the row's right edge.
  const ImVec2 button_size = card_button_size(gui, kSendFileLabel, kSendButtonLook);
  name_and_detail_row(gui, peer.name, kNameStyle, peer_detail_text(peer), kDetailStyle, button_size,
                      [&](Row& row) {
                        row.place_right(button_size);
                        draw_send_file_button(gui, peer, send_target);
                      });
}

void draw_send_card(GuiContext& gui, const std::vector<DiscoveredPeer>& peers,
                    std::optional<DiscoveredPeer>& send_target) {
  card_frame(gui, [&] {
    draw_section_header(gui, kSendTitle, kSendSubtitle);
    add_space(8.0f);
    if (peers.empty()) {
      draw_empty_state(gui, kNoPhoneTitle, kNoPhoneHint);
      // Returns from the lambda only, so no rows are drawn.
      return;
    }
    for (const DiscoveredPeer& peer : peers) {
      // Every row's button reads "Send file": the peer's full name, unique in
      // the list, tells them apart, also when the list changes mid-click.
      ImGui::PushID(peer.fullname.data(), peer.fullname.data() + peer.fullname.size());
      draw_peer_row(gui, peer, send_target);
      ImGui::PopID();
      add_space(4.0f);
    }
  });
}

}  // namespace kw
