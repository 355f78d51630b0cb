#pragma once

// The records of the workers the window starts. Stand-ins until their
// headers land on main.
#if __has_include("discovery/discovered_peer.h")
#include "discovery/discovered_peer.h"
#else
#include <cstdint>
#include <string>
namespace kw {
struct DiscoveredPeer {
  std::string fullname, name, platform, short_tag, addr;
  std::uint16_t port = 0;
};
}  // namespace kw
#endif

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

#if __has_include("app/nudge_state.h")
#include "app/nudge_state.h"
#else
#include <cstdint>
namespace kw {
struct NudgeState {
  std::uint64_t last_prompt = 0;
  bool never = false;
};
}  // namespace kw
#endif
