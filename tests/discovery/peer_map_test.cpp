/*
 * Tests the parts of peer tracking that need no daemon. accept_resolution turns a resolved service
 * into a peer row or refuses it. apply_browser_event updates a PeerMap and returns whether the
 * list changed and should be published. sorted_peer_list decides the display order. The helpers
 * build resolved and removed events for instances of one service type, with a default IPv4 address
 * and port. The ordering is checked a second time under a Turkish C and ICU default locale built
 * at run time with localedef, to show that the order does not depend on the locale.
 */
#include "discovery/peer_map.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cwctype>
#include <string>
#include <vector>

#include "discovery/txt_fixture.h"
#include "support/scoped_env.h"
#include "support/test_process.h"

namespace kw {
namespace {

using test::txt_record;

IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  IpAddress ip;
  ip.family = IpAddress::Family::V4;
  ip.bytes[0] = a; ip.bytes[1] = b; ip.bytes[2] = c; ip.bytes[3] = d;
  return ip;
}

IpAddress v6_loopback() {
  IpAddress ip;
  ip.family = IpAddress::Family::V6;
  ip.bytes[15] = 1;
  return ip;
}

std::string full(const std::string& instance) { return instance + "._kestorwillow._tcp.local."; }

BrowserEvent resolved(const std::string& instance, std::string txt,
                      std::vector<IpAddress> addresses = {v4(192, 168, 1, 20)},
                      std::uint16_t port = 53317) {
  ResolvedService s;
  s.fullname = full(instance);
  s.host = instance + ".local.";
  s.port = port;
  s.txt = std::move(txt);
  s.addresses = std::move(addresses);
  return InstanceResolved{std::move(s)};
}

BrowserEvent removed(const std::string& instance) {
  return InstanceRemoved{"_kestorwillow._tcp.local.", full(instance)};
}

std::vector<std::string> names(const std::vector<DiscoveredPeer>& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.name);
  return out;
}

// The role key matches in any case, but its value must be exactly "receiver". Only the first role
// entry counts, and a role placed after a zero-length string is not seen. At least one IPv4
// address is required; IPv6 addresses alone are refused.
TEST(AcceptResolution, RoleMustBeExactlyReceiverAndAnIpv4AddressPresent) {
  struct Case {
    const char* what;
    std::string txt;
    std::vector<IpAddress> addresses;
    bool accepted;
  };
  const std::vector<IpAddress> ipv4 = {v4(10, 0, 0, 7)};
  const Case cases[] = {
      {"role receiver", txt_record({"role=receiver"}), ipv4, true},
      {"no role key", txt_record({"name=Phone"}), ipv4, false},
      {"key in capitals", txt_record({"ROLE=receiver"}), ipv4, true},
      {"key capitalised", txt_record({"Role=receiver"}), ipv4, true},
      {"value with a capital", txt_record({"role=Receiver"}), ipv4, false},
      {"value in capitals", txt_record({"role=RECEIVER"}), ipv4, false},
      {"value then a space", txt_record({"role=receiver "}), ipv4, false},
      {"space then value", txt_record({"role= receiver"}), ipv4, false},
      {"key without value", txt_record({"role"}), ipv4, false},
      {"empty value", txt_record({"role="}), ipv4, false},
      {"value not UTF-8", txt_record({"role=receiver\xFF"}), ipv4, false},
      {"first role wins (refused)", txt_record({"role=sender", "role=receiver"}), ipv4, false},
      {"first role wins (accepted)", txt_record({"Role=receiver", "ROLE=sender"}), ipv4, true},
      {"role after a zero-length string", txt_record({"name=x", ""}) + txt_record({"role=receiver"}), ipv4, false},
      {"IPv6 only", txt_record({"role=receiver"}), {v6_loopback()}, false},
      {"no address", txt_record({"role=receiver"}), {}, false},
      {"IPv6 and IPv4", txt_record({"role=receiver"}), {v6_loopback(), v4(10, 0, 0, 7)}, true},
  };
  for (const Case& c : cases) {
    auto event = resolved("Dev", c.txt, c.addresses);
    auto peer = accept_resolution(std::get<InstanceResolved>(event).service);
    EXPECT_EQ(peer.has_value(), c.accepted) << c.what;
    // In the case with IPv6 listed first, the address taken is still the IPv4 one, 10.0.0.7.
    if (peer) EXPECT_EQ(peer->addr, "10.0.0.7") << c.what;
  }
}

TEST(AcceptResolution, BuildsTheRecordWithItsDefaults) {
  struct Case {
    const char* what;
    std::string txt;
    DiscoveredPeer expected;
  };
  const std::string f = full("Pixel 8");
  // With no name key, the name falls back to the full service name and the platform to "android".
  // A key that is present but valueless, empty or not UTF-8 gives an empty string, not the
  // fallback. Values are kept exactly as sent, spaces and case included, while keys match in any
  // case.
  const Case cases[] = {
      {"all keys", txt_record({"role=receiver", "name=Pixel", "platform=ios", "short=PX"}),
       {f, "Pixel", "ios", "PX", "192.168.1.20", 53317}},
      {"no keys besides role", txt_record({"role=receiver"}), {f, f, "android", "", "192.168.1.20", 53317}},
      {"valueless keys", txt_record({"role=receiver", "name", "platform", "short"}),
       {f, "", "", "", "192.168.1.20", 53317}},
      {"keys ending at =", txt_record({"role=receiver", "name=", "platform=", "short="}),
       {f, "", "", "", "192.168.1.20", 53317}},
      {"values not UTF-8", txt_record({"role=receiver", "name=\xC3", "platform=\xFF", "short=\x80"}),
       {f, "", "", "", "192.168.1.20", 53317}},
      {"values used as they are", txt_record({"role=receiver", "NAME= My Phone ", "Platform=ANDROID"}),
       {f, " My Phone ", "ANDROID", "", "192.168.1.20", 53317}},
  };
  for (const Case& c : cases) {
    auto event = resolved("Pixel 8", c.txt);
    auto peer = accept_resolution(std::get<InstanceResolved>(event).service);
    ASSERT_TRUE(peer.has_value()) << c.what;
    EXPECT_EQ(*peer, c.expected) << c.what;
  }
}

// Each byte is printed in decimal without padding, so 0 and 8 stay single digits. Port 0 is passed
// through unchanged, not refused.
TEST(AcceptResolution, DottedDecimalWithoutLeadingZerosAndPortUnchanged) {
  auto event = resolved("D", txt_record({"role=receiver"}), {v4(0, 8, 100, 255)}, 0);
  auto peer = accept_resolution(std::get<InstanceResolved>(event).service);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->addr, "0.8.100.255");
  EXPECT_EQ(peer->port, 0);
  EXPECT_EQ(ipv4_text(v4(1, 2, 3, 4)), "1.2.3.4");
}

// Only accepted resolutions and removals count as changes. A refused resolution returns false and
// adds no row.
TEST(ApplyBrowserEvent, OtherEventsChangeNothingAndAreNotPublished) {
  PeerMap peers;
  EXPECT_FALSE(apply_browser_event(peers, SearchStarted{"_kestorwillow._tcp.local."}));
  EXPECT_FALSE(apply_browser_event(peers, InstanceFound{"_kestorwillow._tcp.local.", full("A")}));
  EXPECT_FALSE(apply_browser_event(peers, SearchStopped{"_kestorwillow._tcp.local."}));
  EXPECT_FALSE(apply_browser_event(peers, resolved("A", txt_record({"role=sender"}))));
  EXPECT_TRUE(peers.empty());
}

TEST(ApplyBrowserEvent, RefusedResolutionKeepsTheOldRow) {
  PeerMap peers;
  ASSERT_TRUE(apply_browser_event(peers, resolved("A", txt_record({"role=receiver", "name=Old"}))));
  const auto before = sorted_peer_list(peers);
  // A resolution refused for its TXT record, or for having no IPv4 address, leaves the row from
  // the earlier accepted one in place rather than removing it.
  EXPECT_FALSE(apply_browser_event(peers, resolved("A", txt_record({"name=New"}))));
  EXPECT_FALSE(apply_browser_event(peers, resolved("A", txt_record({"role=receiver", "name=New"}), {v6_loopback()})));
  EXPECT_EQ(sorted_peer_list(peers), before);
}

// The new row is built from the new resolution alone. Platform and short from the old row are not
// carried over, so they fall back to "android" and "".
TEST(ApplyBrowserEvent, AcceptedResolutionReplacesTheWholeRow) {
  PeerMap peers;
  apply_browser_event(peers, resolved("A", txt_record({"role=receiver", "name=Old", "short=O", "platform=ios"}),
                                      {v4(10, 0, 0, 1)}, 1000));
  ASSERT_TRUE(apply_browser_event(peers, resolved("A", txt_record({"role=receiver", "name=New"}),
                                                  {v4(10, 0, 0, 2)}, 2000)));
  auto list = sorted_peer_list(peers);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (DiscoveredPeer{full("A"), "New", "android", "", "10.0.0.2", 2000}));
}

// The display name, address and port are all the same, yet the full names differ, so there are two
// rows.
TEST(ApplyBrowserEvent, TwoNamesForOneAddressAreTwoRows) {
  PeerMap peers;
  apply_browser_event(peers, resolved("A", txt_record({"role=receiver", "name=Same"})));
  apply_browser_event(peers, resolved("B", txt_record({"role=receiver", "name=Same"})));
  auto list = sorted_peer_list(peers);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].addr, list[1].addr);
  EXPECT_EQ(list[0].port, list[1].port);
  EXPECT_NE(list[0].fullname, list[1].fullname);
}

TEST(ApplyBrowserEvent, RemovalByFullNameAndUnknownRemovalLeavesTheList) {
  PeerMap peers;
  apply_browser_event(peers, resolved("A", txt_record({"role=receiver", "name=A"})));
  apply_browser_event(peers, resolved("B", txt_record({"role=receiver", "name=B"})));
  // A removal of a name never listed still returns true, while the list stays as it was.
  EXPECT_TRUE(apply_browser_event(peers, removed("Nobody")));
  EXPECT_EQ(names(sorted_peer_list(peers)), (std::vector<std::string>{"A", "B"}));
  // Full names are compared byte for byte.
  apply_browser_event(peers, removed("a"));
  // The lower-case "a" matches no full name, so both rows remain.
  EXPECT_EQ(peers.size(), 2u);
  EXPECT_TRUE(apply_browser_event(peers, removed("A")));
  EXPECT_EQ(names(sorted_peer_list(peers)), (std::vector<std::string>{"B"}));
}

// Each name gets its own instance, D0, D1 and so on, so equal names never replace one another's
// rows.
std::vector<std::string> sorted_names(const std::vector<std::string>& given) {
  PeerMap peers;
  int i = 0;
  for (const std::string& name : given) {
    apply_browser_event(peers, resolved("D" + std::to_string(i++), txt_record({"role=receiver", "name=" + name})));
  }
  return names(sorted_peer_list(peers));
}

// Lower-cased without language tailoring, then compared as UTF-8 bytes:
// "İ" becomes "i" and a combining dot (after "iz", before "jo"), "I" stays
// a dotted "i", "É" becomes "é" (after every ASCII letter).
const std::vector<std::string> kUnsortedNames = {
    "\xC3\x89milie", "zed", "Bob", "bobby", "alice", "9lives", "Zebra", "", "bo",
    "jo", "\xC4\xB0stanbul", "iz", "Ivy", "\xC3\xA9mile"};
const std::vector<std::string> kSortedNames = {
    "", "9lives", "alice", "bo", "Bob", "bobby", "Ivy", "iz", "\xC4\xB0stanbul", "jo", "Zebra", "zed",
    "\xC3\xA9mile", "\xC3\x89milie"};

TEST(SortedPeerList, ByLowerCasedNameAsUtf8Bytes) {
  EXPECT_EQ(sorted_names(kUnsortedNames), kSortedNames);
}

// Turkish as the process's C and ICU default locale for its lifetime. (Not
// the C++ global locale: glibc's newlocale, which it uses, leaks the LOCPATH
// it read.)
class TurkishDefaultLocale {
 public:
  // LOCPATH is set before setlocale runs, so glibc looks for tr_TR.UTF-8 in the directory just
  // built. setlocale with nullptr only reads the current name, which is saved for the destructor.
  explicit TurkishDefaultLocale(const std::string& locale_dir)
      : locpath_("LOCPATH", locale_dir), c_locale_(std::setlocale(LC_ALL, nullptr)) {
    c_ok_ = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    icu_ok_ = U_SUCCESS(status);
  }
  // The ICU default and then the C locale are restored in the body. locpath_ is destroyed after
  // that, so LOCPATH is reset only once the old locale is back in force.
  ~TurkishDefaultLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu_locale_, status);
    std::setlocale(LC_ALL, c_locale_.c_str());
  }
  // Both must have taken effect. If setlocale failed, the previous C locale would still be in
  // force and the sort check would prove nothing.
  bool ok() const { return c_ok_ && icu_ok_; }

 private:
  test::ScopedEnv locpath_;
  std::string c_locale_;
  // Member initializers run before the constructor body, so this holds the ICU default from before
  // it was changed to Turkish.
  icu::Locale icu_locale_ = icu::Locale::getDefault();
  bool c_ok_ = false;
  bool icu_ok_ = false;
};

// Where "I" and "İ" lower-case differently, the order stays the same.
TEST(SortedPeerList, TheSameUnderATurkishDefaultLocale) {
  test::TempDir locales;
  // localedef compiles tr_TR with UTF-8 into the temporary directory. The 60-second limit bounds a
  // slow build.
  auto built = test::run_tool({"localedef", "-i", "tr_TR", "-f", "UTF-8", locales.path() + "/tr_TR.UTF-8"}, {},
                              std::chrono::seconds(60));
  ASSERT_EQ(built.status, 0) << "localedef could not build tr_TR.UTF-8";
  TurkishDefaultLocale turkish(locales.path());
  ASSERT_TRUE(turkish.ok());
  EXPECT_EQ(std::towlower(L'I'), L'\u0131');  // the locale is in force
  EXPECT_EQ(sorted_names(kUnsortedNames), kSortedNames);
}

// "Phone" and "PHONE" lower-case to the same bytes and their relative order is not fixed. The test
// therefore sorts those two itself and checks only that both come after "a".
TEST(SortedPeerList, NamesEqualOnceLowerCasedAreBothListed) {
  PeerMap peers;
  apply_browser_event(peers, resolved("A", txt_record({"role=receiver", "name=Phone"})));
  apply_browser_event(peers, resolved("B", txt_record({"role=receiver", "name=PHONE"})));
  apply_browser_event(peers, resolved("C", txt_record({"role=receiver", "name=a"})));
  auto list = sorted_peer_list(peers);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "a");
  std::vector<std::string> rest = {list[1].name, list[2].name};
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"PHONE", "Phone"}));
}

}  // namespace
}  // namespace kw
