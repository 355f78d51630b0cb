#pragma once

#include <vector>

#include "common/shared_cell.h"
#include "discovery/browser_event.h"
#include "discovery/discovered_peer.h"

namespace kw {

// The thread body that keeps the peer cell filled with the receiving devices
// found by DNS-SD. Returns only when the browser cannot start or browse, or
// when its event stream ends; it ends silently and the cell keeps its last list.
void peer_discovery_worker(SharedCellPtr<std::vector<DiscoveredPeer>> cell);

// The event loop: applies every event of `events` and publishes the sorted
// list into `cell` after each accepted resolution and each removal. It never
// asks for a repaint: the window shows the list at its next frame.
void run_peer_discovery(BrowserEventStream& events, SharedCell<std::vector<DiscoveredPeer>>& cell);

}  // namespace kw
