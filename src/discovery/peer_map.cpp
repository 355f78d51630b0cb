/*
 * Turns browser events into the worker's peer list: an IPv4-reachable receiver is stored under its
 * full name, a removal erases that name, and the published list is sorted by lower-cased name.
 */
#include "discovery/peer_map.h"

#include <algorithm>

#include "common/unicode_lower.h"
#include "common/utf8.h"
#include "discovery/txt_record.h"

namespace kw {

std::string ipv4_text(const IpAddress& address) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    text += std::to_string(address.bytes[i]);
  }
  return text;
}

std::optional<DiscoveredPeer> accept_resolution(const ResolvedService& service) {
  const std::vector<TxtEntry> txt = read_txt_record(service.txt);
  const TxtEntry* role = find_txt_entry(txt, "role");
  // The key matches case-insensitively, but the value must be exactly "receiver"; a bare "role"
  // with no "=" is refused.
  if (role == nullptr || !role->value) return std::nullopt;
  if (!is_valid_utf8(*role->value) || *role->value != "receiver") return std::nullopt;
  // Only the first IPv4 address in the list is kept; IPv6 addresses are skipped.
  const auto v4 = std::find_if(service.addresses.begin(), service.addresses.end(),
                               [](const IpAddress& a) { return a.family == IpAddress::Family::V4; });
  if (v4 == service.addresses.end()) return std::nullopt;

  DiscoveredPeer peer;
  peer.fullname = service.fullname;
  peer.name = txt_text_or(txt, "name", service.fullname);
  peer.platform = txt_text_or(txt, "platform", "android");
  peer.short_tag = txt_text_or(txt, "short", "");
  peer.addr = ipv4_text(*v4);
  peer.port = service.port;
  return peer;
}

bool apply_browser_event(PeerMap& peers, const BrowserEvent& event) {
  if (const auto* resolved = std::get_if<InstanceResolved>(&event)) {
    std::optional<DiscoveredPeer> peer = accept_resolution(resolved->service);
    if (!peer) return false;
    // The key is copied before the move, since moving the peer would empty its fullname; a peer
    // with the same name is replaced.
    std::string key = peer->fullname;
    peers.insert_or_assign(std::move(key), std::move(*peer));
    return true;
  }
  if (const auto* removed = std::get_if<InstanceRemoved>(&event)) {
    peers.erase(removed->fullname);
    return true;
  }
  return false;
}

std::vector<DiscoveredPeer> sorted_peer_list(const PeerMap& peers) {
  std::vector<DiscoveredPeer> list;
  list.reserve(peers.size());
  // Equal lower-cased names keep the map's iteration order.
  for (const auto& [fullname, peer] : peers) list.push_back(peer);
  // std::string compares its bytes as unsigned char, which is UTF-8 code point order.
  std::stable_sort(list.begin(), list.end(), [](const DiscoveredPeer& a, const DiscoveredPeer& b) {
    return lowercase_full(a.name) < lowercase_full(b.name);
  });
  return list;
}

}  // namespace kw
