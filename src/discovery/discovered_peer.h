#pragma once

#include <cstdint>
#include <string>

namespace kw {

// One nearby device that is ready to receive files.
struct DiscoveredPeer {
  std::string fullname;   // instance name + "._kestorwillow._tcp.local."; the key of the list
  std::string name;       // TXT "name"; the whole fullname when the key is absent
  std::string platform;   // TXT "platform"; "android" when the key is absent
  std::string short_tag;  // TXT "short"; empty when the key is absent
  std::string addr;       // one IPv4 address, dotted decimal
  std::uint16_t port = 0;

  bool operator==(const DiscoveredPeer&) const = default;
};

}  // namespace kw
