// Fuzzes read_bridge_status against an independent reading of the same body
// with nlohmann's own parser: the body rules (one strict JSON value, at most
// 128 levels) and the member rules ("mode" string, "peers" array,
// "autoAccept" boolean, last repeated name wins) must give the same status.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge_status.h"
#include "fuzz_check.h"
#include "reader_properties.h"

namespace {

using kw::BridgeStatus;

std::size_t depth_of(const nlohmann::json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&root, 0}};
  while (!open.empty()) {
    auto [value, depth] = open.back();
    open.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *value) open.emplace_back(&child, depth + 1);
  }
  return deepest;
}

std::optional<BridgeStatus> expected_status(const std::string& body) {
  if (body.substr(0, 3) == "\xEF\xBB\xBF" || body.find('\0') != std::string::npos) return std::nullopt;
  const nlohmann::json value = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || depth_of(value) > 128) return std::nullopt;
  BridgeStatus status{"?", 0, true, false};
  if (!value.is_object()) return status;
  if (value.contains("mode") && value["mode"].is_string()) status.mode = value["mode"];
  if (value.contains("peers") && value["peers"].is_array()) status.peer_count = value["peers"].size();
  if (value.contains("autoAccept") && value["autoAccept"].is_boolean())
    status.auto_accept = value["autoAccept"];
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::optional<BridgeStatus> status = kw::read_bridge_status(body);
  FUZZ_CHECK(status == kw::read_bridge_status(body));
  FUZZ_CHECK(status == expected_status(body));
  if (!status) return 0;
  FUZZ_CHECK(status->reachable);

  const bool top_number = nlohmann::json::parse(body).is_number();
  kw::fuzz::for_each_appended_byte(body, [&](unsigned char b) {
    std::string longer = body;
    longer.push_back(static_cast<char>(b));
    const auto more = kw::read_bridge_status(longer);
    if (kw::fuzz::is_json_whitespace(b)) {
      FUZZ_CHECK(more == status);
    } else if (top_number && b >= '0' && b <= '9') {
      FUZZ_CHECK(!more || *more == *status);  // a longer number: still no object
    } else {
      FUZZ_CHECK(!more);
    }
  });

  // Written back as the bridge would send it, the status reads the same.
  nlohmann::json written = nlohmann::json::object();
  written["mode"] = status->mode;
  written["peers"] = nlohmann::json::array();
  for (std::uint64_t i = 0; i < status->peer_count; ++i) written["peers"].push_back(nullptr);
  written["autoAccept"] = status->auto_accept;
  FUZZ_CHECK(kw::read_bridge_status(written.dump()) == status);
  return 0;
}
