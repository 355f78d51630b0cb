#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "discovery/browser_event.h"
#include "discovery/discovered_peer.h"

namespace kw {

// The discovery worker's private map: one peer per full name (byte for byte).
using PeerMap = std::unordered_map<std::string, DiscoveredPeer>;

// The peer a resolution describes, or nullopt when it is not a receiver
// reachable over IPv4.
std::optional<DiscoveredPeer> accept_resolution(const ResolvedService& service);

// Applies one browser event to the map; true when the list must be published.
bool apply_browser_event(PeerMap& peers, const BrowserEvent& event);

// Dotted-decimal text of the first four bytes.
std::string ipv4_text(const IpAddress& address);

// The map's values sorted (stably) by lower-cased name, compared as UTF-8 bytes.
std::vector<DiscoveredPeer> sorted_peer_list(const PeerMap& peers);

}  // namespace kw
