#pragma once

#include <optional>
#include <vector>

#include "app/gui_context.h"
#include "app/worker_types.h"

namespace kw {

// The send-to-phone card: one row per receiving phone, in list order. A
// "Send file" click sets `send_target` to a copy of that row's peer.
void draw_send_card(GuiContext& gui, const std::vector<DiscoveredPeer>& peers,
                    std::optional<DiscoveredPeer>& send_target);

// One peer: name, "{platform} · {short}", the button at the right end.
void draw_peer_row(GuiContext& gui, const DiscoveredPeer& peer,
                   std::optional<DiscoveredPeer>& send_target);

// "Send file": ACCENT, WHITE strong label, at least 100 × 30, radius 9.
void draw_send_file_button(GuiContext& gui, const DiscoveredPeer& peer,
                           std::optional<DiscoveredPeer>& send_target);

}  // namespace kw
