#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kw {

struct IpAddress {
  enum class Family { V4, V6 };
  Family family = Family::V4;
  std::array<std::uint8_t, 16> bytes{};  // network order; the first 4 for IPv4
};

// What a resolution of one service instance carries.
struct ResolvedService {
  std::string fullname;  // instance + "." + type + "." + domain + "."
  std::string host;
  std::uint16_t port = 0;
  std::string txt;  // TXT record data: length-prefixed character-strings in record order
  std::vector<IpAddress> addresses;  // IPv4 and IPv6, in no defined order
};

struct SearchStarted { std::string service_type; };
struct InstanceFound { std::string service_type; std::string fullname; };
struct InstanceResolved { ResolvedService service; };
struct InstanceRemoved { std::string service_type; std::string fullname; };
struct SearchStopped { std::string service_type; };

using BrowserEvent =
    std::variant<SearchStarted, InstanceFound, InstanceResolved, InstanceRemoved, SearchStopped>;

// The events of one browse, one at a time in the browser's order.
class BrowserEventStream {
 public:
  virtual ~BrowserEventStream() = default;
  // Blocks with no time limit; nullopt once the browser has closed the stream.
  virtual std::optional<BrowserEvent> next_event() = 0;
};

}  // namespace kw
