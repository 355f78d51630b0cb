// The real program in a real window: Xvfb with Mesa's software OpenGL.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>

#include "app/widgets/palette.h"
#include "support/loopback_http_server.h"
#include "support/program_under_test.h"
#include "support/xvfb_display.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::Reply;
using test::Screenshot;

constexpr const char* kPairing =
    R"({"name":"Desk","platform":"linux","pairCode":"123456","pairUrl":"kw://pair/abc","downloadDir":"/tmp"})";

void serve_hub(LoopbackHttpServer& hub) {
  hub.on("/api/pairing", Reply::json(200, kPairing));
  for (const char* path : {"/api/sessions", "/api/trusted", "/api/notifications", "/api/files"}) {
    hub.on(path, Reply::json(200, "[]"));
  }
  hub.on("/api/clipboard", Reply::json(200, R"({"text":"","source":"","updatedAt":0})"));
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display_.ok()) << "Xvfb did not start"; }

  // Starts the program and waits for its window; its geometry on the screen.
  test::WindowGeometry open(std::vector<std::pair<std::string, std::optional<std::string>>> env) {
    window_ = std::make_unique<test::RunningWindow>(display_, std::move(env));
    auto id = tools_.wait_for_window("kestorwillow");
    EXPECT_TRUE(id) << window_->stderr_text();
    if (!id) return {};
    id_ = *id;
    auto g = tools_.geometry(id_);
    EXPECT_TRUE(g);
    return g.value_or(test::WindowGeometry{});
  }

  // Pixels of `c` in the rectangle given in window points.
  static int count(const Screenshot& s, const test::WindowGeometry& g, int x0, int y0, int x1, int y1, Rgb c,
                   int tolerance = 0) {
    return s.count(g.x + x0, g.y + y0, g.x + x1, g.y + y1, c.r, c.g, c.b, tolerance);
  }
  static bool is(const Screenshot& s, const test::WindowGeometry& g, int x, int y, Rgb c) {
    return s.is(g.x + x, g.y + y, c.r, c.g, c.b);
  }

  test::XvfbDisplay display_;
  test::X11Tools tools_{display_};
  std::unique_ptr<test::RunningWindow> window_;
  std::string id_;
};

TEST_F(Window, ClassTitleAndSize) {
  test::WindowGeometry g = open({{"KESTORWILLOW_URL", "http://127.0.0.1:" + std::to_string(test::unused_loopback_port())}});
  EXPECT_NE(tools_.property(id_, "WM_CLASS").find("\"kestorwillow\", \"kestorwillow\""), std::string::npos)
      << tools_.property(id_, "WM_CLASS");
  EXPECT_NE(tools_.property(id_, "_NET_WM_NAME").find("\"KestorWillow\""), std::string::npos);
  EXPECT_NE(tools_.property(id_, "WM_NAME").find("\"KestorWillow\""), std::string::npos);
  // The icon is set once the OpenGL context exists, after the window is
  // mapped; a slow start (a sanitizer build) shows the window before it.
  std::string icon;
  for (int i = 0; i < 200; ++i) {
    icon = tools_.property(id_, "_NET_WM_ICON", "32c");
    if (icon.rfind("_NET_WM_ICON(CARDINAL) = ", 0) == 0) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(icon.rfind("_NET_WM_ICON(CARDINAL) = 256, 256, 0,", 0), 0u) << icon.substr(0, 80);
  EXPECT_EQ(g.width, 880);
  EXPECT_EQ(g.height, 960);
}

TEST_F(Window, OfflineWithoutAHub) {
  test::WindowGeometry g = open({{"KESTORWILLOW_URL", "http://127.0.0.1:" + std::to_string(test::unused_loopback_port())}});
  // The pill's right end is the column's: 24 + 800 points.
  Screenshot shot = tools_.screenshot_until([&](const Screenshot& s) {
    return count(s, g, 700, 22, 824, 70, ALERT_BG) > 200;
  });
  EXPECT_GT(count(shot, g, 700, 22, 824, 70, ALERT_BG), 200);
  EXPECT_GT(count(shot, g, 700, 22, 824, 70, ALERT_FG, 40), 0);  // "Offline"
  EXPECT_EQ(count(shot, g, 700, 22, 824, 70, SUCCESS_BG), 0);
  // The hub error banner below the header spans the column.
  EXPECT_TRUE(is(shot, g, 30, 110, ALERT_BG));
  EXPECT_TRUE(is(shot, g, 818, 110, ALERT_BG));
  EXPECT_TRUE(is(shot, g, 830, 110, SURFACE_SOFT));
  // The panel: SURFACE_SOFT from the window's edge, no margin.
  EXPECT_TRUE(is(shot, g, 0, 0, SURFACE_SOFT));
  EXPECT_TRUE(is(shot, g, 10, 500, SURFACE_SOFT));
  // The logo, 48 points at (24, 22): transparent corners leave the panel
  // colour as it is; its middle is the dark teal artwork.
  EXPECT_TRUE(is(shot, g, 24, 22, SURFACE_SOFT));
  int dark = 0;
  for (int y = 30; y < 62; ++y) {
    for (int x = 28; x < 68; ++x) {
      const std::uint8_t* p = shot.at(g.x + x, g.y + y);
      dark += (p[0] < 40 && p[1] > 50 && p[2] > 60) ? 1 : 0;
    }
  }
  EXPECT_GT(dark, 300);
  // The title in TEXT_DARK beside the logo.
  EXPECT_GT(count(shot, g, 90, 22, 260, 56, TEXT_DARK, 16), 20);
}

TEST_F(Window, ReadyWithALoopbackHub) {
  LoopbackHttpServer hub;
  serve_hub(hub);
  test::WindowGeometry g = open({{"KESTORWILLOW_URL", hub.base_url()}});
  ASSERT_TRUE(hub.wait_for_requests(6, 10s));
  Screenshot shot = tools_.screenshot_until([&](const Screenshot& s) {
    return count(s, g, 700, 22, 824, 70, SUCCESS_BG) > 200;
  });
  EXPECT_GT(count(shot, g, 700, 22, 824, 70, SUCCESS_BG), 200);
  EXPECT_GT(count(shot, g, 700, 22, 824, 70, SUCCESS_FG, 40), 0);  // "Ready"
  EXPECT_EQ(count(shot, g, 0, 0, 880, 960, ALERT_BG), 0);      // no pill, no banner
}

// A clipboard answer without an end fails that read each poll; the window
// goes on polling and showing the rest of the hub.
TEST_F(Window, StaysUpWhileAHubAnswerHasNoEnd) {
  LoopbackHttpServer hub;
  serve_hub(hub);
  hub.on("/api/clipboard", Reply::json(200, "").chunked().endless_body());
  test::WindowGeometry g = open({{"KESTORWILLOW_URL", hub.base_url()}});
  // Three whole polls: the endless read ended twice and the poll went on.
  ASSERT_TRUE(hub.wait_for_requests(3 * 6, 120s)) << window_->stderr_text();
  EXPECT_TRUE(window_->process().running()) << window_->stderr_text();
  Screenshot shot = tools_.screenshot_until([&](const Screenshot& s) {
    return count(s, g, 700, 22, 824, 70, SUCCESS_BG) > 200;
  });
  EXPECT_GT(count(shot, g, 700, 22, 824, 70, SUCCESS_BG), 200);
}

TEST_F(Window, EndsAtOnceWhileAHubRequestHangs) {
  LoopbackHttpServer hub;
  hub.on("/api/pairing", Reply::never_answer());
  open({{"KESTORWILLOW_URL", hub.base_url()}});
  ASSERT_TRUE(hub.wait_for_requests(1, 30s));
  ASSERT_TRUE(window_->process().running()) << window_->stderr_text();
  // SDL turns SIGTERM into a quit request, as closing the window does. The
  // hub holds the request until the test ends, so a window that waited for
  // it would never end: the bound only leaves room for a slow machine.
  kill(window_->process().pid(), SIGTERM);
  EXPECT_EQ(window_->process().wait_exit(60s), 0) << window_->stderr_text();
}

TEST(NoDisplay, MessageAndExitStatusZero) {
  test::TempDir home;
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;
  const Env no_display = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                          {"SDL_VIDEODRIVER", std::nullopt}, {"HOME", home.path()}};
  // The program's line is the only one, also where no toolkit below may
  // print its own (libwayland without XDG_RUNTIME_DIR), and with a driver
  // the user chose.
  const std::vector<Env> cases = {
      {{"XDG_RUNTIME_DIR", home.path()}},
      {{"XDG_RUNTIME_DIR", std::nullopt}},
      {{"XDG_RUNTIME_DIR", std::nullopt}, {"SDL_VIDEODRIVER", "x11"}},
  };
  for (const Env& extra : cases) {
    test::ProcessSpec spec;
    spec.argv = {test::program_path()};
    spec.env = no_display;
    spec.env.insert(spec.env.end(), extra.begin(), extra.end());
    spec.stderr_path = home.path() + "/stderr";
    const std::string label = extra.back().first + "=" + extra.back().second.value_or("(unset)");
    test::TestProcess program(spec);
    EXPECT_EQ(program.wait_exit(20s), 0) << label;
    std::string err = test::read_file(spec.stderr_path);
    ASSERT_FALSE(err.empty()) << label;
    EXPECT_EQ(err.rfind("KestorWillow receiver failed: ", 0), 0u) << label << ": " << err;
    EXPECT_EQ(err.back(), '\n') << label;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << label << ": " << err;
  }
}

}  // namespace
}  // namespace kw
