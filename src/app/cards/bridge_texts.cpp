/*
 * Turns a bridge status into what the card shows: a mode label, a status line with the peer count,
 * and the probe, button and warning flags.
 */
#include "app/cards/bridge_texts.h"

#include "app/text/plural.h"

namespace kw {

std::string_view bridge_mode_text(std::string_view mode) {
  if (mode == "open") return "Visible to others";
  if (mode == "receive") return "Receiving";
  // Every other mode, "probe" included, reads as watching.
  return "Watching (not visible)";
}

std::string bridge_status_line(const BridgeStatus& status) {
  std::string line(bridge_mode_text(status.mode));
  line += " \u00b7 ";
  line += std::to_string(status.peer_count);
  line += " device";
  line += plural_s(status.peer_count);
  line += " nearby";
  return line;
}

BridgeCardContent bridge_card_content(const BridgeStatus& status) {
  BridgeCardContent content;
  if (!status.reachable) return content;
  content.running = true;
  content.status_line = bridge_status_line(status);
  content.probe_hint = status.mode == "probe";
  // Only a bridge in probe mode that already sees at least one device offers the button.
  content.enable_button = content.probe_hint && status.peer_count != 0;
  content.auto_accept_warning = status.auto_accept;
  return content;
}

}  // namespace kw
