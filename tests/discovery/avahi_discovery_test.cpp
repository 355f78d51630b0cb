// Peer discovery against a real avahi-daemon and D-Bus, both started here
// inside a network, mount and PID namespace of the test's own: its only
// interfaces are loopback and a veth pair with both ends inside, so nothing
// leaves the machine, and when the namespace's first process ends the kernel
// kills every process left in it.
//
// The test re-runs its own binary under unshare(1); that inner run (marked by
// KW_DISCOVERY_NETNS_DIR) does the work.

#include <fcntl.h>
#include <net/if.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/shared_cell.h"
#include "common/spawn_thread.h"
#include "discovery/peer_discovery.h"
#include "json/json_document_reader.h"
#include "support/test_process.h"

extern char** environ;

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TestProcess;
using Peers = std::vector<DiscoveredPeer>;
using namespace std::chrono_literals;

constexpr const char* kInsideVar = "KW_DISCOVERY_NETNS_DIR";

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::vector<char*> c_argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// A child program of the test with its output and errors in `log`.
test::ProcessSpec logged(std::vector<std::string> args, const fs::path& log) {
  return test::ProcessSpec{.argv = std::move(args), .stdout_path = log.string(), .stderr_to_stdout = true};
}

void bring_up_loopback() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ifreq req{};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  ASSERT_EQ(::ioctl(fd, SIOCGIFFLAGS, &req), 0) << std::strerror(errno);
  // avahi-daemon only uses interfaces that are up and take multicast.
  req.ifr_flags |= IFF_UP | IFF_MULTICAST;
  ASSERT_EQ(::ioctl(fd, SIOCSIFFLAGS, &req), 0) << std::strerror(errno);
  ::close(fd);
}

// avahi-daemon keeps its pid file and socket at a fixed path: give this
// namespace a private, empty one.
void private_avahi_run_dir() {
  if (::mkdir("/run/avahi-daemon", 0755) != 0) ASSERT_EQ(errno, EEXIST) << std::strerror(errno);
  ASSERT_EQ(::mount("tmpfs", "/run/avahi-daemon", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755"), 0)
      << std::strerror(errno);
}

std::string bus_config(const fs::path& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>system</type>\n"
         "  <listen>unix:path=" + socket.string() + "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow user=\"*\"/>\n"
         "    <allow own=\"*\"/>\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

std::string avahi_config(const std::string& interfaces) {
  return "[server]\n"
         "use-ipv4=yes\n"
         "use-ipv6=no\n"
         "allow-interfaces=" + interfaces + "\n"
         "enable-dbus=yes\n"
         "[wide-area]\n"
         "enable-wide-area=no\n"
         "[publish]\n"
         "publish-hinfo=no\n"
         "publish-workstation=no\n";
}

std::string describe(const Peers& peers) {
  std::string out;
  for (const auto& p : peers) {
    out += "{" + p.fullname + " | " + p.name + " | " + p.platform + " | " + p.short_tag + " | " +
           p.addr + ":" + std::to_string(p.port) + "} ";
  }
  return out.empty() ? "(empty)" : out;
}

bool lists(const Peers& peers, const std::string& name) {
  for (const auto& p : peers) {
    if (p.name == name) return true;
  }
  return false;
}

// Runs `ip` with `args`; a failure fails the test.
void ip(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "ip");
  TestProcess p(logged(args, dir / "ip.log"));
  ASSERT_TRUE(p.started());
  ASSERT_EQ(p.wait_exit(20s), std::optional<int>(0)) << p.output();
}

// A system bus and an avahi-daemon of the namespace's own, and the discovery
// worker on them.
struct AvahiWorld {
  fs::path dir;
  std::unique_ptr<TestProcess> bus;
  std::unique_ptr<TestProcess> avahi;
  SharedCellPtr<Peers> cell = make_shared_cell(Peers{});
  std::shared_ptr<std::atomic<bool>> worker_ended = std::make_shared<std::atomic<bool>>(false);

  void start_bus() {
    const fs::path socket = dir / "system_bus_socket";
    write_file(dir / "bus.conf", bus_config(socket));
    // Read by every client of the bus: avahi-daemon, avahi-publish and our own browser.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    bus = std::make_unique<TestProcess>(
        logged({"dbus-daemon", "--config-file=" + (dir / "bus.conf").string(), "--nofork", "--nopidfile",
                "--print-address=1"},
               dir / "dbus.log"));
    ASSERT_TRUE(bus->started());
    ASSERT_TRUE(bus->wait_for_output("unix:")) << bus->output();
  }

  void start_daemon(const std::string& interfaces) {
    write_file(dir / "avahi-daemon.conf", avahi_config(interfaces));
    avahi = std::make_unique<TestProcess>(
        logged({"avahi-daemon", "-f", (dir / "avahi-daemon.conf").string(), "--no-drop-root", "--no-chroot",
                "--no-rlimits"},
               dir / "avahi.log"));
    ASSERT_TRUE(avahi->started());
    ASSERT_TRUE(avahi->wait_for_output("Server startup complete")) << avahi->output();
  }

  void start_worker() {
    spawn_detached([cell = cell, ended = worker_ended] {
      peer_discovery_worker(cell);
      *ended = true;
    });
  }

  std::unique_ptr<TestProcess> publish(const std::string& instance, const std::string& port,
                                       std::vector<std::string> txt) {
    std::vector<std::string> args = {"avahi-publish", "-s", instance, "_kestorwillow._tcp", port};
    args.insert(args.end(), txt.begin(), txt.end());
    auto p = std::make_unique<TestProcess>(logged(args, dir / (instance + ".log")));
    EXPECT_TRUE(p->wait_for_output("Established")) << p->output();
    return p;
  }

  bool wait_for_list(const std::function<bool(const Peers&)>& done) {
    return wait_until([&] { return done(cell->copy()); });
  }
};

void lists_receivers_ignores_others_and_drops_withdrawn_services(const fs::path& dir) {
  ASSERT_NO_FATAL_FAILURE(bring_up_loopback());
  ASSERT_NO_FATAL_FAILURE(private_avahi_run_dir());
  AvahiWorld world{dir};
  ASSERT_NO_FATAL_FAILURE(world.start_bus());

  {
    // The bus is there, the daemon is not: the browser cannot start.
    auto cell = make_shared_cell(Peers{});
    peer_discovery_worker(cell);
    EXPECT_TRUE(cell->copy().empty());
  }

  ASSERT_NO_FATAL_FAILURE(world.start_daemon("lo"));
  world.start_worker();

  // Refused: role "sender". Published first so that it is resolved by the
  // time the accepted ones show.
  auto idle = world.publish("Idle Phone", "5301", {"role=sender", "name=Idle"});
  auto pixel = world.publish("Pixel Receiver", "5300", {"role=receiver", "name=Pixel", "short=PX"});

  // A second announcer, not avahi: its own mDNS responder on 127.0.0.1. The
  // first "role" in record order decides, whatever the key's case.
  TestProcess tablet(logged({"/usr/bin/python3", KW_TEST_SUPPORT_DIR "/zeroconf_announce.py", "Tablet Z",
                             "_kestorwillow._tcp.local.", "5302", "tablet-z.local.", "127.0.0.1",
                             "ROLE=receiver", "role=sender", "name=Tablet Z", "platform=ios"},
                            dir / "tablet.log"));
  ASSERT_TRUE(tablet.wait_for_output("announced")) << tablet.output();

  const Peers both = {
      {"Pixel Receiver._kestorwillow._tcp.local.", "Pixel", "android", "PX", "127.0.0.1", 5300},
      {"Tablet Z._kestorwillow._tcp.local.", "Tablet Z", "ios", "", "127.0.0.1", 5302},
  };
  auto& cell = world.cell;
  ASSERT_TRUE(world.wait_for_list([](const Peers& p) { return p.size() >= 2; }))
      << describe(cell->copy()) << "\n" << world.avahi->output();
  EXPECT_EQ(cell->copy(), both) << describe(cell->copy());

  // The publisher withdraws its service: the row goes, the others stay.
  pixel->stop();
  ASSERT_TRUE(world.wait_for_list([](const Peers& p) { return p.size() == 1; })) << describe(cell->copy());
  EXPECT_EQ(cell->copy(), Peers{both[1]}) << describe(cell->copy());

  // The daemon goes away: the event stream ends, the worker returns and the
  // list keeps its last value.
  world.avahi->stop();
  ASSERT_TRUE(wait_until([&] { return world.worker_ended->load(); }));
  EXPECT_EQ(cell->copy(), Peers{both[1]}) << describe(cell->copy());
  EXPECT_EQ(cell.use_count(), 1);
}

void keeps_a_service_until_it_has_left_every_interface(const fs::path& dir) {
  ASSERT_NO_FATAL_FAILURE(bring_up_loopback());
  ASSERT_NO_FATAL_FAILURE(private_avahi_run_dir());
  // A second interface: a veth pair whose both ends stay in this namespace.
  ASSERT_NO_FATAL_FAILURE(ip(dir, {"link", "add", "kwv0", "type", "veth", "peer", "name", "kwv1"}));
  ASSERT_NO_FATAL_FAILURE(ip(dir, {"addr", "add", "10.77.0.1/24", "dev", "kwv0"}));
  ASSERT_NO_FATAL_FAILURE(ip(dir, {"addr", "add", "10.77.0.2/24", "dev", "kwv1"}));
  ASSERT_NO_FATAL_FAILURE(ip(dir, {"link", "set", "kwv1", "up"}));
  ASSERT_NO_FATAL_FAILURE(ip(dir, {"link", "set", "kwv0", "up"}));

  AvahiWorld world{dir};
  ASSERT_NO_FATAL_FAILURE(world.start_bus());
  ASSERT_NO_FATAL_FAILURE(world.start_daemon("lo,kwv0"));
  ASSERT_TRUE(world.avahi->wait_for_output("New relevant interface kwv0.IPv4")) << world.avahi->output();
  world.start_worker();

  // The local service shows on both interfaces.
  auto pixel = world.publish("Pixel Receiver", "5300", {"role=receiver", "name=Pixel"});
  TestProcess browse(logged({"avahi-browse", "-p", "_kestorwillow._tcp"}, dir / "browse.log"));
  ASSERT_TRUE(browse.wait_for_output("+;kwv0;IPv4;Pixel")) << browse.output();
  ASSERT_TRUE(browse.wait_for_output("+;lo;IPv4;Pixel")) << browse.output();
  ASSERT_TRUE(world.wait_for_list([](const Peers& p) { return lists(p, "Pixel"); }))
      << describe(world.cell->copy());

  // One interface goes: the daemon reports the instance removed there only.
  ASSERT_NO_FATAL_FAILURE(ip(dir, {"link", "set", "kwv0", "down"}));
  ASSERT_TRUE(browse.wait_for_output("-;kwv0;IPv4;Pixel")) << browse.output();
  // The daemon's events come in order: once a service published after that
  // removal is listed, the worker has seen the removal too.
  auto marker = world.publish("Marker", "5301", {"role=receiver", "name=Marker"});
  ASSERT_TRUE(world.wait_for_list([](const Peers& p) { return lists(p, "Marker"); }))
      << describe(world.cell->copy());
  EXPECT_TRUE(lists(world.cell->copy(), "Pixel")) << describe(world.cell->copy());

  // Gone from the last interface too: now it goes.
  pixel->stop();
  ASSERT_TRUE(world.wait_for_list([](const Peers& p) { return !lists(p, "Pixel"); }))
      << describe(world.cell->copy());
  EXPECT_TRUE(lists(world.cell->copy(), "Marker"));
}

void follows_each_new_resolution_of_a_listed_phone(const fs::path& dir) {
  ASSERT_NO_FATAL_FAILURE(bring_up_loopback());
  ASSERT_NO_FATAL_FAILURE(private_avahi_run_dir());
  AvahiWorld world{dir};
  ASSERT_NO_FATAL_FAILURE(world.start_bus());
  ASSERT_NO_FATAL_FAILURE(world.start_daemon("lo"));
  world.start_worker();

  // One phone that announces itself again with each SIGUSR1, with the next
  // TXT record of the list.
  TestProcess phone(logged({"/usr/bin/python3", KW_TEST_SUPPORT_DIR "/zeroconf_announce.py", "Phone Q",
                            "_kestorwillow._tcp.local.", "5310", "phone-q.local.", "127.0.0.1",
                            "role=receiver", "name=Old name", "--",
                            "role=receiver", "name=New name", "short=NW", "--",
                            "role=sender", "name=Sender name", "--",
                            "role=receiver", "name=Back again"},
                           dir / "phone.log"));
  ASSERT_TRUE(phone.wait_for_output("announced")) << phone.output();
  const auto row = [](std::string name, std::string short_tag) {
    return Peers{{"Phone Q._kestorwillow._tcp.local.", std::move(name), "android", std::move(short_tag),
                  "127.0.0.1", 5310}};
  };
  auto& cell = world.cell;
  ASSERT_TRUE(world.wait_for_list([&](const Peers& p) { return p == row("Old name", ""); }))
      << describe(cell->copy());

  // A new name: the row follows. (The daemon's cache lets a new record
  // replace the old one only when the old one came more than a second ago.)
  std::this_thread::sleep_for(1500ms);
  phone.signal(SIGUSR1);
  ASSERT_TRUE(phone.wait_for_output("updated 1")) << phone.output();
  ASSERT_TRUE(world.wait_for_list([&](const Peers& p) { return p == row("New name", "NW"); }))
      << describe(cell->copy()) << "\n" << phone.output();

  // No longer a receiver: that resolution is refused, the row stays as it
  // was. The daemon reports it once the old record has gone, a second after
  // the new one came; a service published after that is listed later.
  std::this_thread::sleep_for(1500ms);
  phone.signal(SIGUSR1);
  ASSERT_TRUE(phone.wait_for_output("updated 2")) << phone.output();
  std::this_thread::sleep_for(2s);
  auto marker = world.publish("Marker", "5311", {"role=receiver", "name=Marker"});
  ASSERT_TRUE(world.wait_for_list([](const Peers& p) { return lists(p, "Marker"); })) << describe(cell->copy());
  EXPECT_TRUE(lists(cell->copy(), "New name")) << describe(cell->copy());
  EXPECT_FALSE(lists(cell->copy(), "Sender name")) << describe(cell->copy());

  // A receiver again, under another name: updated again.
  std::this_thread::sleep_for(1500ms);
  phone.signal(SIGUSR1);
  ASSERT_TRUE(phone.wait_for_output("updated 3")) << phone.output();
  ASSERT_TRUE(world.wait_for_list([](const Peers& p) { return lists(p, "Back again") && p.size() == 2; }))
      << describe(cell->copy());
}

const std::vector<std::string> kUnshare = {"unshare", "--net", "--mount", "--pid", "--fork",
                                           "--kill-child", "--propagation", "private"};

// Why new namespaces cannot be made here (a container without CAP_SYS_ADMIN,
// a seccomp filter), or "" when they can: the same unshare, running `true`.
std::string namespaces_refused(const fs::path& dir) {
  std::vector<std::string> args = kUnshare;
  args.push_back("true");
  TestProcess probe(logged(args, dir / "probe.log"));
  const std::optional<int> status = probe.wait_exit(20s);
  if (!status) {
    ADD_FAILURE() << "unshare true did not finish";
    return "";
  }
  if (*status == 0) return "";
  const std::string out = probe.output();
  if (out.find("Operation not permitted") == std::string::npos)
    ADD_FAILURE() << "unshare true failed: " << out;
  return out.substr(0, out.find('\n'));
}

// The environment for the run inside: ours without the marker and without
// any GTEST_* setting (a shard index or filter meant for this run could make
// it run nothing), plus the marker.
std::vector<std::string> inner_environment(const fs::path& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with(std::string(kInsideVar) + "=") || entry.starts_with("GTEST_")) continue;
    env.emplace_back(entry);
  }
  env.push_back(std::string(kInsideVar) + "=" + dir.string());
  return env;
}

// Checks from the inner run's JSON report that it ran exactly `test` and
// nothing else, and that the test completed without a failure.
void expect_ran_only(const fs::path& report, const std::string& suite, const std::string& test) {
  const std::string text = read_file(report);
  auto doc = read_json_value(text, 16);
  ASSERT_TRUE(doc.value) << "no report from the run inside the namespace: " << doc.error;
  const nlohmann::json& top = *doc.value;
  ASSERT_TRUE(top.is_object()) << text;
  ASSERT_EQ(top.value("tests", -1), 1) << text;
  const nlohmann::json suites = top.value("testsuites", nlohmann::json::array());
  ASSERT_TRUE(suites.is_array() && suites.size() == 1 && suites[0].is_object()) << text;
  EXPECT_EQ(suites[0].value("name", ""), suite) << text;
  const nlohmann::json tests = suites[0].value("testsuite", nlohmann::json::array());
  ASSERT_TRUE(tests.is_array() && tests.size() == 1 && tests[0].is_object()) << text;
  const nlohmann::json& ran = tests[0];
  EXPECT_EQ(ran.value("name", ""), test) << text;
  EXPECT_EQ(ran.value("status", ""), "RUN") << text;
  EXPECT_EQ(ran.value("result", ""), "COMPLETED") << text;
  EXPECT_FALSE(ran.contains("failures")) << text;
}

// Runs this test again inside fresh network, mount and PID namespaces.
void run_in_new_namespaces(const fs::path& dir) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path report = dir / "inner.json";
  std::vector<std::string> args = kUnshare;
  args.insert(args.end(), {self.string(),
                           std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name(),
                           "--gtest_output=json:" + report.string()});
  std::vector<std::string> env = inner_environment(dir);
  auto argv = c_argv(args);
  auto envp = c_argv(env);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, "unshare", nullptr, nullptr, argv.data(), envp.data());
  ASSERT_EQ(rc, 0) << "cannot start unshare: " << std::strerror(rc);
  int status = 0;
  const bool finished = wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 120s);
  if (!finished) {
    // unshare --kill-child takes the namespace's first process, and so every
    // process in the namespace, with it.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the run inside the namespace did not finish";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the run inside the namespace failed (output above)";
  expect_ran_only(report, info->test_suite_name(), info->name());
}

// Runs `body` inside new namespaces, by running this same test again there.
void in_private_network(void (*body)(const fs::path&)) {
  if (const char* dir = std::getenv(kInsideVar)) {
    body(dir);
    return;
  }
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  test::TempDir dir;
  ASSERT_FALSE(dir.path().empty()) << std::strerror(errno);
  const std::string refused = namespaces_refused(dir.dir());
  if (!refused.empty()) GTEST_SKIP() << "cannot make namespaces here: " << refused;
  run_in_new_namespaces(dir.dir());
}

TEST(PeerDiscoveryWithAvahi, ListsReceiversIgnoresOthersAndDropsWithdrawnServices) {
  in_private_network(lists_receivers_ignores_others_and_drops_withdrawn_services);
}

TEST(PeerDiscoveryWithAvahi, KeepsAServiceUntilItHasLeftEveryInterface) {
  in_private_network(keeps_a_service_until_it_has_left_every_interface);
}

TEST(PeerDiscoveryWithAvahi, FollowsEachNewResolutionOfAListedPhone) {
  in_private_network(follows_each_new_resolution_of_a_listed_phone);
}

}  // namespace
}  // namespace kw
