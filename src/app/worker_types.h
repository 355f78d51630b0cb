#pragma once

// The records of the workers the window starts. The bridge status is a
// stand-in until its header lands.
#include "discovery/discovered_peer.h"

#if __has_include("bridge/bridge_status.h")
#include "bridge/bridge_status.h"
#else
#include <cstdint>
#include <string>
namespace kw {
struct BridgeStatus {
  std::string mode;
  std::uint64_t peer_count = 0;
  bool reachable = false;
  bool auto_accept = false;
};
}  // namespace kw
#endif

#include "app/nudge_state.h"
