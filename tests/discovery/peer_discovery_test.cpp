/*
 * Drives run_peer_discovery with a scripted event stream and records the shared peer list each
 * time the loop asks for its next event, so each snapshot shows what the event before it
 * published. A second test sets the system bus address to a socket path that does not exist. It
 * checks that the real worker returns with the list still empty and without keeping a reference to
 * the cell.
 */
#include "discovery/peer_discovery.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "discovery/txt_fixture.h"

namespace kw {
namespace {

using Peers = std::vector<DiscoveredPeer>;
using test::txt_record;

// Hands out scripted events and notes what the cell held each time the
// worker came back for the next one.
class ScriptedStream final : public BrowserEventStream {
 public:
  ScriptedStream(std::vector<BrowserEvent> events, const SharedCell<Peers>& cell)
      : events_(std::move(events)), cell_(cell) {}

  std::optional<BrowserEvent> next_event() override {
    // The first call is skipped, so seen_[i] is the cell after event i was handled. The last call,
    // which returns nullopt, still records the state after the final event.
    if (calls_++ > 0) seen_.push_back(cell_.copy());
    if (next_ == events_.size()) return std::nullopt;
    return events_[next_++];
  }

  const std::vector<Peers>& seen() const { return seen_; }
  std::size_t calls() const { return calls_; }

 private:
  std::vector<BrowserEvent> events_;
  std::size_t next_ = 0;
  std::size_t calls_ = 0;
  // Held by reference, so the cell must outlive the stream.
  const SharedCell<Peers>& cell_;
  std::vector<Peers> seen_;
};

BrowserEvent resolved(const std::string& instance, const std::string& name, std::uint8_t last) {
  ResolvedService s;
  s.fullname = instance + "._kestorwillow._tcp.local.";
  s.port = 53317;
  s.txt = txt_record({"role=receiver", "name=" + name});
  IpAddress ip;
  ip.bytes = {192, 168, 0, last};
  s.addresses = {ip};
  return InstanceResolved{s};
}

std::vector<std::string> names(const Peers& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.name);
  return out;
}

TEST(RunPeerDiscovery, PublishesAfterEachChangeAndKeepsTheLastListAtTheEnd) {
  auto cell = make_shared_cell(Peers{});
  const std::string type = "_kestorwillow._tcp.local.";
  // The fifth event resolves "a" again with no role and no address. It is refused, so the list
  // stays as the fourth event left it. The last event removes a name that was never listed.
  ScriptedStream stream(
      {
          SearchStarted{type},
          InstanceFound{type, "b._kestorwillow._tcp.local."},
          resolved("b", "Bravo", 2),
          resolved("a", "alpha", 1),
          InstanceResolved{ResolvedService{"a._kestorwillow._tcp.local.", "h", 1, txt_record({"name=x"}), {}}},
          SearchStopped{type},
          InstanceRemoved{type, "b._kestorwillow._tcp.local."},
          InstanceRemoved{type, "zz._kestorwillow._tcp.local."},
      },
      *cell);
  run_peer_discovery(stream, *cell);

  using V = std::vector<std::string>;
  // Entry i is the list after event i. It is empty until the first accepted resolution. "alpha"
  // comes before "Bravo" because names are compared lower-cased. "Bravo" is gone once it is
  // removed.
  const std::vector<V> expected = {{}, {}, {"Bravo"}, {"alpha", "Bravo"}, {"alpha", "Bravo"},
                                   {"alpha", "Bravo"}, {"alpha"}, {"alpha"}};
  ASSERT_EQ(stream.seen().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(names(stream.seen()[i]), expected[i]) << i;
  EXPECT_EQ(stream.calls(), expected.size() + 1);  // the last call reported the end
  EXPECT_EQ(names(cell->copy()), V{"alpha"});
  EXPECT_EQ(cell->copy()[0].addr, "192.168.0.1");
}

// With no system bus to reach the daemon through, the browser cannot start:
// the worker returns at once and the list stays empty.
TEST(PeerDiscoveryWorker, EndsSilentlyWhenTheBrowserCannotStart) {
  const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  // The old value is copied before setenv changes the process environment, so the test can restore
  // it or unset the variable at the end.
  const std::string saved = old ? old : "";
  // The pid in the directory name keeps parallel runs apart. Nothing here creates the path, so
  // there is no bus behind it.
  auto missing = std::filesystem::temp_directory_path() /
                 ("kw-no-bus-" + std::to_string(::getpid())) / "socket";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + missing.string()).c_str(), 1);
  auto cell = make_shared_cell(Peers{});
  peer_discovery_worker(cell);
  EXPECT_TRUE(cell->copy().empty());
  EXPECT_EQ(cell.use_count(), 1);  // the worker let go of the cell
  if (old) ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
  else ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace kw
