#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kw {

// The result of the last status poll of the LocalSend bridge.
struct BridgeStatus {
  std::string mode;             // "mode" as reported; "?" when not a string; empty when unreachable
  std::uint64_t peer_count = 0;  // elements of "peers" when it is an array
  bool reachable = false;
  bool auto_accept = false;     // "autoAccept" when it is a boolean
  bool operator==(const BridgeStatus&) const = default;
};

// Both the bridge cell's initial value and the result of every failed poll.
BridgeStatus bridge_status_unreachable();

// Reads a status body. Any single JSON value (strict: UTF-8, no BOM, at most
// 128 levels deep, only whitespace after it) gives a reachable status with the
// members of a top-level object; nullopt when the body is not one JSON value.
std::optional<BridgeStatus> read_bridge_status(std::string_view body);

}  // namespace kw
