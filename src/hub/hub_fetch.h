#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hub/hub_snapshot.h"

namespace kw {

// One answer body and what its reader made of it (nothing: refused).
template <typename T>
struct ReadBodyMemo {
  std::optional<std::string> body;
  std::optional<T> value;
};

// The last answer of each hub path, kept by a poll loop from one poll to the
// next: a body byte for byte the same as the last one is not read again (the
// readers depend on the bytes alone), so an idle hub with long texts costs
// the transfer and one comparison.
struct HubReadMemo {
  ReadBodyMemo<Pairing> pairing;
  ReadBodyMemo<std::vector<Session>> sessions;
  ReadBodyMemo<std::vector<Trusted>> trusted;
  ReadBodyMemo<std::vector<NotificationView>> notifications;
  ReadBodyMemo<ClipboardEntry> clipboard;
  ReadBodyMemo<std::vector<FileEntry>> files;
};

// Reads the hub's whole state with six GETs, one after another. Never fails:
// a failed read leaves its field at its failure value, and a failed pairing
// read marks the hub unreachable.
HubSnapshot fetch_hub_snapshot(const std::string& base_url);

// The same, with the last poll's answers in `memo` (updated).
HubSnapshot fetch_hub_snapshot(const std::string& base_url, HubReadMemo& memo);

}  // namespace kw
