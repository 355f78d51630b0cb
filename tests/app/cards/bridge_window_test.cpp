// The real program in a real window (Xvfb, Mesa): a click on "Enable
// receiving", in the bridge card or in the prompt, reaches a loopback bridge
// as the mode request.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/cards/bridge_texts.h"
#include "app/widgets/palette.h"
#include "support/loopback_http_server.h"
#include "support/program_under_test.h"
#include "support/scoped_env.h"
#include "support/test_process.h"
#include "support/toast_reading.h"
#include "support/xvfb_display.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::Reply;
using test::Screenshot;

struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool found() const { return x1 >= 0; }
  int cx() const { return (x0 + x1) / 2; }
  int cy() const { return (y0 + y1) / 2; }
};

// Where the pixels of exactly `c` lie inside the window, below `top`. Text
// edges blend two unequal colours, so a neutral grey there is only ever the
// fill of a button in the toolkit's own look.
Box find_colour(const Screenshot& shot, const test::WindowGeometry& g, Rgb c, int top) {
  Box box{g.x + g.width, g.y + g.height, -1, -1};
  for (int y = g.y + top; y < std::min(shot.height, g.y + g.height); ++y) {
    for (int x = g.x; x < std::min(shot.width, g.x + g.width); ++x) {
      if (!shot.is(x, y, c.r, c.g, c.b)) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x);
      box.y1 = std::max(box.y1, y);
    }
  }
  return box;
}

std::vector<test::RecordedRequest> mode_requests(const LoopbackHttpServer& bridge) {
  std::vector<test::RecordedRequest> out;
  for (const auto& r : bridge.requests())
    if (r.path == "/admin/mode") out.push_back(r);
  return out;
}

TEST(BridgeCardWindow, ClickingEnableReceivingPostsToTheBridge) {
  test::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  test::X11Tools tools(display);

  LoopbackHttpServer bridge;
  bridge.on("/admin/status", Reply::json(200, R"({"mode":"probe","peers":[{},{}],"autoAccept":false})"));
  bridge.on("/admin/mode", Reply::json(200, "{}"));
  // The prompt would open over the card: it was refused for good earlier.
  test::TempDir config;
  std::filesystem::create_directories(std::filesystem::path(config.path()) / "kestorwillow");
  std::ofstream(std::filesystem::path(config.path()) / "kestorwillow/nudge.json") << "{\"last_prompt\": 0, \"never\": true}";

  test::RunningWindow window(display,
                             {{"KESTORWILLOW_URL", "http://127.0.0.1:" + std::to_string(test::unused_loopback_port())},
                              {"KESTORWILLOW_LS_PORT", std::to_string(bridge.port())},
                              {"XDG_CONFIG_HOME", config.path()}});
  auto id = tools.wait_for_window("kestorwillow");
  ASSERT_TRUE(id) << window.stderr_text();
  auto g = tools.geometry(*id);
  ASSERT_TRUE(g);

  // Below the header (22 + 48 points) the card's button is the only plain grey.
  Screenshot shot = tools.screenshot_until(
      [&](const Screenshot& s) { return find_colour(s, *g, BUTTON_GREY, 80).found(); });
  Box button = find_colour(shot, *g, BUTTON_GREY, 80);
  ASSERT_TRUE(button.found()) << "no \"Enable receiving\" button showed";
  EXPECT_GT(button.x1 - button.x0, 40);
  EXPECT_LT(button.y1 - button.y0, 40);
  EXPECT_TRUE(mode_requests(bridge).empty());
  // No toast yet; the hub is down, so no "Ready" pill shares the toast's fill.
  EXPECT_FALSE(find_colour(shot, *g, SUCCESS_BG, 0).found());

  tools.click(button.cx(), button.cy());

  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (mode_requests(bridge).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  std::vector<test::RecordedRequest> posts = mode_requests(bridge);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].request_line, "POST /admin/mode HTTP/1.1");
  EXPECT_EQ(posts[0].header("Host"), "127.0.0.1:" + std::to_string(bridge.port()));
  EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
  EXPECT_EQ(posts[0].header("Content-Length"), "18");
  EXPECT_EQ(posts[0].body, "{\"mode\":\"receive\"}");

  // The toast banner says so.
  shot = tools.screenshot_until([&](const Screenshot& s) { return test::read_toast(s, *g) == kReceivingEnabledToast; }, 10s);
  EXPECT_EQ(test::read_toast(shot, *g), kReceivingEnabledToast);
  EXPECT_EQ(mode_requests(bridge).size(), 1u);
}

// The prompt window: the light theme's window fill, in front of the column.
constexpr Rgb kWindowFill{240, 240, 240};

TEST(NudgePromptWindow, EnableReceivingPostsAndSavesTheAnswer) {
  test::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  test::X11Tools tools(display);

  LoopbackHttpServer bridge;
  bridge.on("/admin/status", Reply::json(200, R"({"mode":"probe","peers":[{}]})"));
  bridge.on("/admin/mode", Reply::json(200, "{}"));
  test::RunningWindow window(display,
                             {{"KESTORWILLOW_URL", "http://127.0.0.1:" + std::to_string(test::unused_loopback_port())},
                              {"KESTORWILLOW_LS_PORT", std::to_string(bridge.port())}});
  const std::string nudge_json = window.home() + "/config/kestorwillow/nudge.json";
  auto id = tools.wait_for_window("kestorwillow");
  ASSERT_TRUE(id) << window.stderr_text();
  auto g = tools.geometry(*id);
  ASSERT_TRUE(g);

  // No nudge.json: the prompt opens as soon as the bridge reports probing.
  Screenshot shot = tools.screenshot_until([&](const Screenshot& s) {
    Box prompt = find_colour(s, *g, kWindowFill, 0);
    return prompt.found() && prompt.x1 - prompt.x0 > 300;
  });
  Box prompt = find_colour(shot, *g, kWindowFill, 0);
  ASSERT_TRUE(prompt.found()) << "no prompt window";
  // The prompt's buttons are its first row of plain grey; "Enable receiving"
  // is the leftmost.
  int row = -1;
  for (int y = prompt.y0; y <= prompt.y1 && row < 0; ++y)
    for (int x = prompt.x0; x <= prompt.x1; ++x)
      if (shot.is(x, y, BUTTON_GREY.r, BUTTON_GREY.g, BUTTON_GREY.b)) {
        row = y;
        break;
      }
  ASSERT_GE(row, 0) << "no buttons in the prompt";
  int y = row + 8;
  int x0 = prompt.x0;
  while (x0 <= prompt.x1 && !shot.is(x0, y, BUTTON_GREY.r, BUTTON_GREY.g, BUTTON_GREY.b)) ++x0;
  int x1 = x0;
  while (x1 <= prompt.x1 && !shot.is(x1, y, kWindowFill.r, kWindowFill.g, kWindowFill.b)) ++x1;
  ASSERT_GT(x1 - x0, 40);
  EXPECT_FALSE(std::filesystem::exists(nudge_json));

  tools.click((x0 + x1) / 2, y);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (mode_requests(bridge).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  std::vector<test::RecordedRequest> posts = mode_requests(bridge);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].request_line, "POST /admin/mode HTTP/1.1");
  EXPECT_EQ(posts[0].body, "{\"mode\":\"receive\"}");

  // Saved in the same frame; the file names the time of the answer.
  std::string saved = test::read_file(nudge_json);
  EXPECT_EQ(saved.rfind("{\n  \"last_prompt\": ", 0), 0u) << saved;
  EXPECT_NE(saved.find(",\n  \"never\": false\n}"), std::string::npos) << saved;
  // The prompt is gone and the toast shows.
  shot = tools.screenshot_until([&](const Screenshot& s) {
    return !find_colour(s, *g, kWindowFill, 0).found() && test::read_toast(s, *g) == kReceivingEnabledToast;
  });
  EXPECT_FALSE(find_colour(shot, *g, kWindowFill, 0).found());
  EXPECT_EQ(test::read_toast(shot, *g), kReceivingEnabledToast);
}

}  // namespace
}  // namespace kw
