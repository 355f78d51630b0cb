#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/simple-watch.h>

#include "discovery/browser_event.h"

namespace kw {

// A DNS-SD browser on the desktop's avahi-daemon, over IPv4 only. It runs on
// the thread that reads its events: next_event() drives Avahi's poll loop
// until a callback has queued something, so no lock and no extra thread.
class AvahiPeerBrowser final : public BrowserEventStream {
 public:
  // Connects to the daemon; null when there is no daemon (or no system bus).
  static std::unique_ptr<AvahiPeerBrowser> start();

  ~AvahiPeerBrowser() override;
  AvahiPeerBrowser(const AvahiPeerBrowser&) = delete;
  AvahiPeerBrowser& operator=(const AvahiPeerBrowser&) = delete;

  // Begins browsing `type` (e.g. "_kestorwillow._tcp") in `domain` (e.g. "local").
  bool browse(const std::string& type, const std::string& domain);

  // Ends when the daemon goes away or the browse fails.
  std::optional<BrowserEvent> next_event() override;

 private:
  AvahiPeerBrowser() = default;

  // Where one instance has been seen: Avahi reports it once per interface and protocol.
  struct Sighting {
    AvahiIfIndex interface;
    AvahiProtocol protocol;
    AvahiServiceResolver* resolver;
  };

  static void on_client_state(AvahiClient* client, AvahiClientState state, void* self);
  static void on_browse(AvahiServiceBrowser* browser, AvahiIfIndex interface,
                        AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                        const char* type, const char* domain, AvahiLookupResultFlags flags,
                        void* self);
  static void on_resolve(AvahiServiceResolver* resolver, AvahiIfIndex interface,
                         AvahiProtocol protocol, AvahiResolverEvent event, const char* name,
                         const char* type, const char* domain, const char* host_name,
                         const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                         AvahiLookupResultFlags flags, void* self);

  void instance_new(AvahiIfIndex interface, AvahiProtocol protocol, const char* name,
                    const char* type, const char* domain);
  void instance_remove(AvahiIfIndex interface, AvahiProtocol protocol, const char* name,
                       const char* type, const char* domain);

  AvahiSimplePoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  AvahiServiceBrowser* browser_ = nullptr;
  std::string service_type_;  // full form, "_kestorwillow._tcp.local."
  std::deque<BrowserEvent> pending_;
  bool ended_ = false;
  std::map<std::string, std::vector<Sighting>> sightings_;  // by full name
};

// The full service name of an instance, from its raw (unescaped) name.
std::string service_full_name(const std::string& instance, const std::string& type,
                              const std::string& domain);

}  // namespace kw
