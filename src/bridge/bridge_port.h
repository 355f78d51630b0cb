#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kw {

inline constexpr std::uint16_t kDefaultBridgePort = 5135;

// The bridge port from the text of KESTORWILLOW_LS_PORT: an optional single
// "+" and one or more ASCII digits worth 0..65535, nothing else; 5135 otherwise.
std::uint16_t bridge_port_from_text(std::optional<std::string_view> value);

// Reads KESTORWILLOW_LS_PORT (unset or not UTF-8: 5135).
std::uint16_t bridge_port_from_env();

}  // namespace kw
