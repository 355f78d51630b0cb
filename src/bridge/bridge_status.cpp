/*
 * Turns a bridge status body into a BridgeStatus. read_json_value parses the body with a depth
 * limit, and only known members of a top-level object override the defaults of a reachable status.
 */
#include "bridge/bridge_status.h"

#include <nlohmann/json.hpp>

#include "json/json_document_reader.h"

namespace kw {
namespace {

constexpr std::size_t kMaxDepth = 128;

}  // namespace

BridgeStatus bridge_status_unreachable() { return BridgeStatus{}; }

std::optional<BridgeStatus> read_bridge_status(std::string_view body) {
  ReadResult<nlohmann::json> read = read_json_value(body, kMaxDepth);
  if (!read.value) return std::nullopt;
  // Any parsed value counts as reachable. Mode starts as "?", so a reachable status never has the
  // empty mode of the unreachable one.
  BridgeStatus status{"?", 0, true, false};
  const nlohmann::json& value = *read.value;
  if (!value.is_object()) return status;
  // Repeated member names have already been settled: the last one is kept.
  if (auto it = value.find("mode"); it != value.end() && it->is_string())
    status.mode = it->get<std::string>();
  if (auto it = value.find("peers"); it != value.end() && it->is_array())
    status.peer_count = it->size();
  if (auto it = value.find("autoAccept"); it != value.end() && it->is_boolean())
    status.auto_accept = it->get<bool>();
  return status;
}

}  // namespace kw
