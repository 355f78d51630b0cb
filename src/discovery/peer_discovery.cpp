/*
 * Folds DNS-SD browser events into a private PeerMap and republishes its sorted list into the
 * shared cell; the worker first starts the Avahi browser and points it at the receiver service
 * type.
 */
#include "discovery/peer_discovery.h"

#include <memory>

#include "discovery/avahi_peer_browser.h"
#include "discovery/peer_map.h"

namespace kw {

void run_peer_discovery(BrowserEventStream& events, SharedCell<std::vector<DiscoveredPeer>>& cell) {
  PeerMap peers;
  while (std::optional<BrowserEvent> event = events.next_event()) {
    // Each publish is a whole new sorted copy, and removing a name that was never listed still
    // publishes.
    if (apply_browser_event(peers, *event)) cell.replace(sorted_peer_list(peers));
  }
}

void peer_discovery_worker(SharedCellPtr<std::vector<DiscoveredPeer>> cell) {
  std::unique_ptr<AvahiPeerBrowser> browser = AvahiPeerBrowser::start();
  if (!browser) return;
  if (!browser->browse("_kestorwillow._tcp", "local")) return;
  run_peer_discovery(*browser, *cell);
}

}  // namespace kw
