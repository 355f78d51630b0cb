#include "app/cards/send_card.h"

#include <imgui.h>

#include <algorithm>

#include "app/cards/send_texts.h"
#include "app/widgets.h"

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
  const std::string detail = peer_detail_text(peer);
  const ImVec2 name_size = text_size(gui, peer.name, kNameStyle);
  const ImVec2 detail_size = text_size(gui, detail, kDetailStyle);
  const ImVec2 button_size = card_button_size(gui, kSendFileLabel, kSendButtonLook);
  Row row(std::max({name_size.y, detail_size.y, button_size.y}));
  {
    // A long name ends where the button begins instead of running under it.
    ClipRightScope clip(row.left_limit(button_size.x));
    row.place_left(name_size);
    label(gui, peer.name, kNameStyle);
    row.place_left(detail_size);
    label(gui, detail, kDetailStyle);
  }
  row.place_right(button_size);
  draw_send_file_button(gui, peer, send_target);
}

void draw_send_card(GuiContext& gui, const std::vector<DiscoveredPeer>& peers,
                    std::optional<DiscoveredPeer>& send_target) {
  card_frame(gui, [&] {
    draw_section_header(gui, kSendTitle, kSendSubtitle);
    add_space(8.0f);
    if (peers.empty()) {
      draw_empty_state(gui, kNoPhoneTitle, kNoPhoneHint);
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
