#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/hub_snapshot.h"

namespace kw {

// One path's last answer and what its reader made of it.
template <typename T>
struct ReadBodyMemo {
  bool ok = false;                  // the last GET succeeded
  std::optional<std::string> body;  // the last body a GET brought
  std::optional<T> value;           // its reader's result (nothing: refused)
  std::string room;                 // a spent body's memory, for the next answer
};

// The last answer of each hub path, kept by a poll loop from one poll to the
// next: a body byte for byte the same as the last one is not read again (the
// readers depend on the bytes alone), and a poll whose six answers all match
// the last poll's gives the last snapshot itself. An idle hub with long texts
// costs the transfers and one comparison each.
struct HubReadMemo {
  ReadBodyMemo<Pairing> pairing;
  ReadBodyMemo<std::vector<Session>> sessions;
  ReadBodyMemo<std::vector<Trusted>> trusted;
  ReadBodyMemo<std::vector<NotificationView>> notifications;
  ReadBodyMemo<ClipboardEntry> clipboard;
  ReadBodyMemo<std::vector<FileEntry>> files;
  std::shared_ptr<const HubSnapshot> last;
};

// Reads the hub's whole state with six GETs, one after another. Never fails:
// a failed read leaves its field at its failure value, and a failed pairing
// read marks the hub unreachable.
HubSnapshot fetch_hub_snapshot(const std::string& base_url);

// The same, with the last poll's answers in `memo` (updated). The snapshot is
// shared and never changed; it is `memo.last` again when nothing changed.
std::shared_ptr<const HubSnapshot> fetch_hub_snapshot(const std::string& base_url, HubReadMemo& memo);

}  // namespace kw
