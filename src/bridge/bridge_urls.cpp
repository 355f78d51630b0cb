/*
 * Builds loopback URLs for the bridge's admin endpoints on a given port.
 */
#include "bridge/bridge_urls.h"

namespace kw {
namespace {

std::string bridge_url(std::uint16_t port, const char* path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace

std::string bridge_status_url(std::uint16_t port) { return bridge_url(port, "/admin/status"); }

std::string bridge_mode_url(std::uint16_t port) { return bridge_url(port, "/admin/mode"); }

}  // namespace kw
