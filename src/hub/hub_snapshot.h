#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hub/records.h"

namespace kw {

// The hub's whole state as one poll saw it; always replaced whole.
struct HubSnapshot {
  std::optional<Pairing> pairing;
  std::vector<Session> sessions;
  std::vector<Trusted> trusted;
  std::vector<NotificationView> notifications;
  ClipboardEntry clipboard;
  std::vector<FileEntry> files;
  std::optional<std::string> error;  // present exactly when pairing is absent after a poll
  bool operator==(const HubSnapshot&) const = default;
};

inline constexpr const char* kHubUnreachableText =
    "Cannot reach the local hub. Is KestorWillow running?";

}  // namespace kw
