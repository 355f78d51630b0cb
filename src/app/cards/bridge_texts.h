#pragma once

#include <string>
#include <string_view>

#include "app/worker_types.h"

namespace kw {

inline constexpr const char* kBridgeTitle = "LocalSend bridge";
inline constexpr const char* kBridgeSubtitle =
    "Compatibility with LocalSend / HarmonyOS apps on this network.";
inline constexpr const char* kBridgeDownTitle = "Bridge not running";
inline constexpr const char* kBridgeDownHint =
    "Start kestorwillow-localsend to see nearby LocalSend devices.";
inline constexpr const char* kBridgeProbeHint =
    "Watching only. Enable receiving to accept files from these devices.";
inline constexpr const char* kBridgeAutoAcceptWarning =
    "Auto-accept is on: only use this on a trusted network.";
inline constexpr const char* kEnableReceivingLabel = "Enable receiving";
inline constexpr const char* kReceivingEnabledToast = "LocalSend bridge: receiving enabled";

// How the bridge's mode reads: "open" and "receive" by name (exact bytes),
// every other mode as watching.
std::string_view bridge_mode_text(std::string_view mode);

// "{mode text} · {count} device{s} nearby".
std::string bridge_status_line(const BridgeStatus& status);

// What the card shows for one status, apart from the heading.
struct BridgeCardContent {
  bool running = false;       // false: only the "Bridge not running" box
  std::string status_line;
  bool probe_hint = false;
  bool enable_button = false;
  bool auto_accept_warning = false;
};
BridgeCardContent bridge_card_content(const BridgeStatus& status);

}  // namespace kw
