// The real program in a real X display (Xvfb, Mesa): a click on the bridge
// card's "Enable receiving" reaches a loopback bridge as the mode request.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/palette.h"
#include "common/child_process.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"

// The parent's environment, copied into each child except for the names the caller overrides.
extern char** environ;

namespace kw {
namespace {

using test::LoopbackHttpServer;
using test::Reply;
using namespace std::chrono_literals;

// The Xvfb screen size; Screenshot and the pixel searches index rows of this width and expect this
// many rows.
constexpr int kScreenWidth = 1000;
constexpr int kScreenHeight = 1000;

// A process started with its own argument vector and environment; killed
// and reaped when the object goes.
class Process {
 public:
  // The child inherits every variable of this process except those named in `env`, then gets each
  // entry of `env`; posix_spawnp searches PATH for argv[0] when it holds no slash. A spawn failure
  // leaves pid_ at -1, which started() reports.
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry(*e);
      std::string name = entry.substr(0, entry.find('='));
      // WAYLAND_DISPLAY is left out even when the caller does not name it, so the child sees no
      // Wayland display, only the X display in DISPLAY.
      if (env.count(name) == 0 && name != "WAYLAND_DISPLAY") env_text.push_back(entry);
    }
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    std::vector<char*> args, envp;
    // These char pointers point into argv and env_text, so both must stay alive until posix_spawnp
    // returns.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (::posix_spawnp(&pid_, args[0], actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  }
  // Sends SIGTERM, then checks up to 200 times, 10 ms apart (about 2 s), for the child to exit. A
  // child still there is killed with SIGKILL and reaped with a blocking wait.
  ~Process() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(10ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  // A WNOHANG wait that returns 0 means the child is still alive; a child that has exited is
  // reaped by this call.
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// An Xvfb server on a display number it picks itself.
class XDisplay {
 public:
  // Through -displayfd, Xvfb writes the display number it picked, then a newline, to the pipe's
  // write end; the number read back becomes name_ as ":N". If the pipe or the read fails, name_
  // stays empty, which the test takes as Xvfb not starting.
  XDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child must not keep the read end open. The parent closes its own copy of the write end
    // after the spawn, so the read loop sees end of file if Xvfb exits without writing.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                                             "-noreset"},
                    std::map<std::string, std::string>{}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    // Reads one byte at a time until a newline or end of file, blocking until Xvfb writes its
    // number.
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  const std::string& name() const { return name_; }

 private:
  std::optional<Process> server_;
  std::string name_;
};

struct Screenshot {
  std::string rgb;  // kScreenWidth * kScreenHeight * 3 bytes
  // False for a short or failed capture; wait_for_colour skips such shots.
  bool ok() const { return rgb.size() == static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 3; }
  Rgb at(int x, int y) const {
    // Pixels are row-major, three bytes each: for x 10, y 2 the red byte is at (2 * 1000 + 10) * 3
    // = 6030.
    std::size_t i = (static_cast<std::size_t>(y) * kScreenWidth + x) * 3;
    return Rgb{static_cast<std::uint8_t>(rgb[i]), static_cast<std::uint8_t>(rgb[i + 1]),
               static_cast<std::uint8_t>(rgb[i + 2])};
  }
};

Screenshot screenshot(const std::string& display) {
  // ImageMagick's import captures the root window as raw 8-bit RGB on standard output, and the
  // kept output becomes the screenshot.
  ChildCommand import{"import", {"-display", display, "-window", "root", "-depth", "8", "rgb:-"}};
  import.out = ChildStream::Keep;
  import.err = ChildStream::Drain;
  return Screenshot{run_child(import).out};
}

struct Box {
  // Starts inverted, so the first matching pixel sets all four edges; x1 stays -1 while nothing
  // has matched.
  int x0 = kScreenWidth, y0 = kScreenHeight, x1 = -1, y1 = -1;
  bool found() const { return x1 >= 0; }
  // Integer halving: x0 100 and x1 201 give cx 150.
  int cx() const { return (x0 + x1) / 2; }
  int cy() const { return (y0 + y1) / 2; }
};

// The pixels of exactly `colour` from row `top` down. Text edges blend two
// unequal colours, so a neutral grey is only ever a button's own fill.
Box find_colour(const Screenshot& shot, Rgb colour, int top) {
  // The box bounds every matching pixel from `top` down, so two separate patches of the colour
  // give one box spanning both.
  Box box;
  for (int y = top; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (shot.at(x, y) != colour) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x);
      box.y1 = std::max(box.y1, y);
    }
  }
  return box;
}

// Takes a fresh screenshot every 100 ms until the colour shows from `top` down or `limit` passes;
// nullopt means it never showed.
std::optional<Box> wait_for_colour(const std::string& display, Rgb colour, int top,
                                   std::chrono::seconds limit = 30s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    Screenshot shot = screenshot(display);
    if (shot.ok()) {
      Box box = find_colour(shot, colour, top);
      if (box.found()) return box;
    }
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

// True only when xdotool exits with status 0; its output is discarded.
bool xdotool(const std::vector<std::string>& args) {
  ChildCommand command{"xdotool", args};
  command.out = ChildStream::Drain;
  command.err = ChildStream::Drain;
  return run_child(command).exited_with_zero();
}

// Only requests to /admin/mode count; the status polls to /admin/status are left out.
std::vector<test::RecordedRequest> mode_requests(const LoopbackHttpServer& bridge) {
  std::vector<test::RecordedRequest> out;
  for (const auto& r : bridge.requests())
    if (r.path == "/admin/mode") out.push_back(r);
  return out;
}

// Starts Xvfb, a loopback bridge and the program pointed at both, waits for the grey button and
// clicks it with xdotool. It then checks that the bridge gets exactly one mode POST and that the
// window shows the toast.
TEST(BridgeCardWindow, ClickingEnableReceivingPostsToTheBridge) {
  XDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  test::ScopedEnv display_env("DISPLAY", display.name());

  LoopbackHttpServer bridge;
  // Probe mode with two peers, the status for which the card offers its enable button.
  bridge.on("/admin/status", Reply::json(200, R"({"mode":"probe","peers":[{},{}],"autoAccept":false})"));
  bridge.on("/admin/mode", Reply::json(200, "{}"));
  test::ScratchDir home;
  // The prompt would open over the card: it was refused earlier.
  std::filesystem::create_directories(home.path() / "config/kestorwillow");
  // Written under the directory that the program gets as XDG_CONFIG_HOME below.
  std::ofstream(home.path() / "config/kestorwillow/nudge.json") << "{\"last_prompt\": 0, \"never\": true}";

  // KESTORWILLOW_URL names a loopback port with nothing listening, so the hub stays down.
  // KESTORWILLOW_LS_PORT sends the bridge traffic to the loopback server, and software GL lets
  // Mesa draw inside Xvfb.
  Process program({std::string(KW_BINARY_DIR) + "/src/kestorwillow"},
                  {{"DISPLAY", display.name()},
                   {"HOME", home.path().string()},
                   {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                   {"KESTORWILLOW_URL", "http://127.0.0.1:" + std::to_string(test::unused_loopback_port())},
                   {"KESTORWILLOW_LS_PORT", std::to_string(bridge.port())},
                   {"SDL_VIDEODRIVER", "x11"},
                   {"LIBGL_ALWAYS_SOFTWARE", "1"}});
  ASSERT_TRUE(program.started());

  // Below the header: the only plain grey is the card's default-look button.
  std::optional<Box> button = wait_for_colour(display.name(), BUTTON_GREY, 80);
  ASSERT_TRUE(button) << "no \"Enable receiving\" button showed";
  ASSERT_TRUE(program.running());
  // Wider than 40 pixels and under 40 tall, so a larger grey area cannot pass for the button.
  EXPECT_GT(button->x1 - button->x0, 40);
  EXPECT_LT(button->y1 - button->y0, 40);
  // No mode request may arrive before the click.
  EXPECT_TRUE(mode_requests(bridge).empty());

  // The pointer moves first and the click follows 200 ms later, so the program has time to see the
  // pointer over the button before the press.
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(button->cx()), std::to_string(button->cy())}));
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(xdotool({"click", "1"}));

  // Polls every 20 ms for up to 20 s; a timeout then fails on the size check below.
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (mode_requests(bridge).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  std::vector<test::RecordedRequest> posts = mode_requests(bridge);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].request_line, "POST /admin/mode HTTP/1.1");
  EXPECT_EQ(posts[0].header("Host"), "127.0.0.1:" + std::to_string(bridge.port()));
  EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
  // 18 is the byte length of {"mode":"receive"}.
  EXPECT_EQ(posts[0].header("Content-Length"), "18");
  EXPECT_EQ(posts[0].body, "{\"mode\":\"receive\"}");

  // The toast banner (the hub is down, so no "Ready" pill shares its fill).
  EXPECT_TRUE(wait_for_colour(display.name(), SUCCESS_BG, 80, 10s)) << "no toast banner";
  // Still one request after the toast showed, so the click was not posted twice.
  EXPECT_EQ(mode_requests(bridge).size(), 1u);
}

}  // namespace
}  // namespace kw
