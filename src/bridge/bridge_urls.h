#pragma once

#include <cstdint>
#include <string>

namespace kw {

// "http://127.0.0.1:<port>/admin/status" and ".../admin/mode".
std::string bridge_status_url(std::uint16_t port);
std::string bridge_mode_url(std::uint16_t port);

}  // namespace kw
