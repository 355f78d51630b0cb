/*
 * Turns the bridge port setting into a port number, falling back to the default for any text that
 * is not a plain in-range decimal.
 */
#include "bridge/bridge_port.h"

#include "common/unicode_env.h"

namespace kw {

std::uint16_t bridge_port_from_text(std::optional<std::string_view> value) {
  if (!value) return kDefaultBridgePort;
  std::string_view text = *value;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return kDefaultBridgePort;
  std::uint32_t port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultBridgePort;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so the value never exceeds 655359; 70000 falls back at its fifth
    // digit.
    if (port > 65535) return kDefaultBridgePort;  // also stops long digit runs early
  }
  return static_cast<std::uint16_t>(port);
}

std::uint16_t bridge_port_from_env() {
  auto value = unicode_env("KESTORWILLOW_LS_PORT");
  if (!value) return kDefaultBridgePort;
  return bridge_port_from_text(std::string_view(*value));
}

}  // namespace kw
