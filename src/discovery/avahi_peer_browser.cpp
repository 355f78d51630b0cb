/*
 * Wraps an Avahi client and one service browser behind a pull interface. Avahi callbacks run
 * inside next_event's poll iteration and queue events on pending_, which next_event hands out one
 * at a time. Sightings of each full name are tracked per interface and protocol, each with its own
 * resolver. An instance is therefore reported found on its first sighting and removed only after
 * its last. Instance events can appear only after browse has created the browser.
 */
#include "discovery/avahi_peer_browser.h"

#include <algorithm>
#include <cstring>

#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

namespace kw {

std::string service_full_name(const std::string& instance, const std::string& type,
                              const std::string& domain) {
  // For example, "Box", "_http._tcp" and "local" give "Box._http._tcp.local.".
  return instance + "." + type + "." + domain + ".";
}

std::unique_ptr<AvahiPeerBrowser> AvahiPeerBrowser::start() {
  std::unique_ptr<AvahiPeerBrowser> self(new AvahiPeerBrowser());
  self->poll_ = avahi_simple_poll_new();
  // On failure, the unique_ptr destroys the partly built object, and its destructor frees whatever
  // was already created.
  if (self->poll_ == nullptr) return nullptr;
  int error = 0;
  // Without AVAHI_CLIENT_NO_FAIL a missing daemon fails here at once.
  self->client_ = avahi_client_new(avahi_simple_poll_get(self->poll_), AvahiClientFlags(0),
                                   &AvahiPeerBrowser::on_client_state, self.get(), &error);
  if (self->client_ == nullptr) return nullptr;
  return self;
}

AvahiPeerBrowser::~AvahiPeerBrowser() {
  // Freeing the client frees its browser and resolvers too.
  if (client_ != nullptr) avahi_client_free(client_);
  if (poll_ != nullptr) avahi_simple_poll_free(poll_);
}

bool AvahiPeerBrowser::browse(const std::string& type, const std::string& domain) {
  service_type_ = type + "." + domain + ".";
  // AVAHI_PROTO_INET limits browsing to IPv4 announcements, and the resolvers below ask for IPv4
  // addresses.
  browser_ = avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, type.c_str(),
                                       domain.c_str(), AvahiLookupFlags(0),
                                       &AvahiPeerBrowser::on_browse, this);
  if (browser_ == nullptr) return false;
  pending_.push_back(SearchStarted{service_type_});
  return true;
}

std::optional<BrowserEvent> AvahiPeerBrowser::next_event() {
  // Blocks with no timeout until a callback queues something. A nonzero return marks the stream
  // ended, but events already queued are still handed out before nullopt.
  while (pending_.empty()) {
    if (ended_) return std::nullopt;
    if (avahi_simple_poll_iterate(poll_, -1) != 0) ended_ = true;
  }
  BrowserEvent event = std::move(pending_.front());
  pending_.pop_front();
  return event;
}

void AvahiPeerBrowser::on_client_state(AvahiClient*, AvahiClientState state, void* self) {
  auto* me = static_cast<AvahiPeerBrowser*>(self);
  // Only failure ends the stream; all other client states are ignored.
  if (state == AVAHI_CLIENT_FAILURE) {
    me->ended_ = true;
    if (me->poll_ != nullptr) avahi_simple_poll_quit(me->poll_);
  }
}

void AvahiPeerBrowser::on_browse(AvahiServiceBrowser*, AvahiIfIndex interface,
                                 AvahiProtocol protocol, AvahiBrowserEvent event,
                                 const char* name, const char* type, const char* domain,
                                 AvahiLookupResultFlags, void* self) {
  auto* me = static_cast<AvahiPeerBrowser*>(self);
  switch (event) {
    case AVAHI_BROWSER_NEW:
      me->instance_new(interface, protocol, name, type, domain);
      break;
    case AVAHI_BROWSER_REMOVE:
      me->instance_remove(interface, protocol, name, type, domain);
      break;
    case AVAHI_BROWSER_FAILURE:
      // No further events can come from this browse.
      me->ended_ = true;
      avahi_simple_poll_quit(me->poll_);
      break;
    case AVAHI_BROWSER_ALL_FOR_NOW:
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
      break;
  }
}

void AvahiPeerBrowser::instance_new(AvahiIfIndex interface, AvahiProtocol protocol,
                                    const char* name, const char* type, const char* domain) {
  const std::string fullname = service_full_name(name, type, domain);
  // operator[] creates an empty list for a new name, so first is true exactly when nothing has
  // sighted this name yet.
  std::vector<Sighting>& seen = sightings_[fullname];
  const bool first = seen.empty();
  const bool known = std::any_of(seen.begin(), seen.end(), [&](const Sighting& s) {
    return s.interface == interface && s.protocol == protocol;
  });
  // A repeat of an interface and protocol already held is dropped, so it never opens a second
  // resolver.
  if (known) return;
  // The resolver stays open and reports the instance again when its records change.
  AvahiServiceResolver* resolver =
      avahi_service_resolver_new(client_, interface, protocol, name, type, domain,
                                 AVAHI_PROTO_INET, AvahiLookupFlags(0),
                                 &AvahiPeerBrowser::on_resolve, this);
  // The resolver may be null; the sighting is still recorded, and instance_remove checks for null
  // before freeing.
  seen.push_back(Sighting{interface, protocol, resolver});
  // The same name seen on two interfaces gives one InstanceFound but two resolvers, each of which
  // can queue InstanceResolved.
  if (first) pending_.push_back(InstanceFound{service_type_, fullname});
}

void AvahiPeerBrowser::instance_remove(AvahiIfIndex interface, AvahiProtocol protocol,
                                       const char* name, const char* type, const char* domain) {
  const std::string fullname = service_full_name(name, type, domain);
  auto it = sightings_.find(fullname);
  if (it == sightings_.end()) return;
  std::vector<Sighting>& seen = it->second;
  auto s = std::find_if(seen.begin(), seen.end(), [&](const Sighting& x) {
    return x.interface == interface && x.protocol == protocol;
  });
  if (s == seen.end()) return;
  if (s->resolver != nullptr) avahi_service_resolver_free(s->resolver);
  seen.erase(s);
  // Gone only once it has left every interface it was seen on.
  if (!seen.empty()) return;
  // Erasing the emptied list lets a later reappearance count as first again and queue a fresh
  // InstanceFound.
  sightings_.erase(it);
  pending_.push_back(InstanceRemoved{service_type_, fullname});
}

void AvahiPeerBrowser::on_resolve(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol,
                                  AvahiResolverEvent event, const char* name, const char* type,
                                  const char* domain, const char* host_name,
                                  const AvahiAddress* address, uint16_t port,
                                  AvahiStringList* txt, AvahiLookupResultFlags, void* self) {
  // Failures queue nothing, and the resolver stays with its sighting.
  if (event != AVAHI_RESOLVER_FOUND) return;  // a failed resolution is no resolution
  auto* me = static_cast<AvahiPeerBrowser*>(self);
  ResolvedService service;
  service.fullname = service_full_name(name, type, domain);
  if (host_name != nullptr) service.host = host_name;
  service.port = port;
  // Walking the list gives the strings in record order (avahi_string_list_to_string reverses).
  for (AvahiStringList* item = txt; item != nullptr; item = avahi_string_list_get_next(item)) {
    // Each TXT string becomes one length byte followed by its text, cut to 255 bytes so the length
    // fits. For example, "path=/" gives byte 6 and then "path=/".
    const std::size_t size = std::min<std::size_t>(avahi_string_list_get_size(item), 255);
    service.txt.push_back(static_cast<char>(size));
    service.txt.append(reinterpret_cast<const char*>(avahi_string_list_get_text(item)), size);
  }
  if (address != nullptr) {
    IpAddress ip;
    // Any address family other than IPv4 or IPv6 leaves addresses empty.
    if (address->proto == AVAHI_PROTO_INET) {
      ip.family = IpAddress::Family::V4;
      std::memcpy(ip.bytes.data(), &address->data.ipv4.address, 4);
      service.addresses.push_back(ip);
    } else if (address->proto == AVAHI_PROTO_INET6) {
      ip.family = IpAddress::Family::V6;
      std::memcpy(ip.bytes.data(), address->data.ipv6.address, 16);
      service.addresses.push_back(ip);
    }
  }
  // Every FOUND callback queues a new InstanceResolved, so a record change shows up as a repeat
  // for the same fullname.
  me->pending_.push_back(InstanceResolved{std::move(service)});
}

}  // namespace kw
