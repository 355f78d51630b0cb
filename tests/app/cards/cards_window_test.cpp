// The pairing and inbox cards in the real program: Xvfb with Mesa's software OpenGL.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/cards/pairing_card.h"
#include "app/widgets/palette.h"
#include "support/loopback_http_server.h"
#include "support/program_under_test.h"
#include "support/toast_reading.h"
#include "support/window_on_hub.h"
#include "support/xvfb_display.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::Reply;
using test::Screenshot;
using test::WindowGeometry;

constexpr const char* kPairUrl = "http://127.0.0.1:8787/pair?code=482913&name=Desk";

std::string pairing_json(const std::string& url) {
  return R"({"name":"Desk","platform":"linux","pairCode":"482913","pairUrl":")" + url +
         R"(","downloadDir":"/tmp"})";
}

constexpr const char* kSessions =
    R"([{"sessionId":"first-id","sender":"Pixel 8","files":[{"name":"a.jpg","size":2048}],"totalSize":2048},)"
    R"({"sessionId":"second-id","sender":"iPad","files":[],"totalSize":0}])";

void serve_hub(LoopbackHttpServer& hub, const std::string& pair_url) {
  hub.on("/api/pairing", Reply::json(200, pairing_json(pair_url)));
  hub.on("/api/sessions", Reply::json(200, kSessions));
  for (const char* path : {"/api/trusted", "/api/notifications", "/api/files"}) hub.on(path, Reply::json(200, "[]"));
  hub.on("/api/clipboard", Reply::json(200, R"({"text":"","source":"","updatedAt":0})"));
  hub.otherwise(Reply::status(200));
}

struct Point {
  int x = 0, y = 0;
};

// The first horizontal run of at least `length` pixels of `c` inside the
// window, from the top; its middle in window coordinates.
std::optional<Point> find_run(const Screenshot& s, const WindowGeometry& g, Rgb c, int length, int min_y = 0) {
  for (int y = std::max(min_y, 0); y < g.height; ++y) {
    int run = 0;
    for (int x = 0; x < g.width; ++x) {
      if (s.is(g.x + x, g.y + y, c.r, c.g, c.b)) {
        if (++run == length) return Point{x - length / 2, y};
      } else {
        run = 0;
      }
    }
  }
  return std::nullopt;
}

// A filled button of colour `c` (a run at least `length` wide, then its
// middle row); its centre in window coordinates.
std::optional<Point> find_button(const Screenshot& s, const WindowGeometry& g, Rgb c, int length, int min_y = 0) {
  std::optional<Point> top = find_run(s, g, c, length, min_y);
  if (!top) return std::nullopt;
  int bottom = top->y;
  while (bottom + 1 < g.height && s.is(g.x + top->x, g.y + bottom + 1, c.r, c.g, c.b)) ++bottom;
  return Point{top->x, (top->y + bottom) / 2};
}

// zbarimg's reading of the QR codes in a part of the screenshot.
std::string decode_qr(const Screenshot& s, const WindowGeometry& g, int x0, int y0, int x1, int y1) {
  test::TempDir dir;
  std::string path = dir.path() + "/qr.ppm";
  {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << (x1 - x0) << " " << (y1 - y0) << "\n255\n";
    for (int y = y0; y < y1; ++y) out.write(reinterpret_cast<const char*>(s.at(g.x + x0, g.y + y)), (x1 - x0) * 3);
  }
  test::ToolResult r = test::run_tool({"zbarimg", "--raw", "-q", path});
  std::string text = r.out;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class CardsWindow : public test::WindowOnHub {
 protected:

  std::string clipboard() {
    return test::run_tool({"xclip", "-o", "-selection", "clipboard"}, {display_.env()}, 5s).out;
  }

  // The first session's "Accept" (SUCCESS_FG, 78 points wide), once the
  // hub's answers are drawn: "Copy pairing link" comes in the same snapshot.
  // The window's first size shows it without scrolling. Scrolling when it
  // was not drawn yet left a slow window taking the wheel after the button
  // was found, with the pointer then over another card.
  std::optional<Point> accept_button(const WindowGeometry& g) {
    if (!copy_button(g)) return std::nullopt;
    Screenshot shot = tools_.screenshot_until(
        [&](const Screenshot& s) { return find_button(s, g, SUCCESS_FG, 70, 100).has_value(); });
    return find_button(shot, g, SUCCESS_FG, 70, 100);
  }

  // The "Copy pairing link" button (ACCENT, 180 points wide), once shown: a
  // sanitizer build on a busy machine draws the hub's answers late.
  std::optional<Point> copy_button(const WindowGeometry& g) {
    Screenshot shot =
        tools_.screenshot_until([&](const Screenshot& s) { return find_button(s, g, ACCENT, 150).has_value(); }, 60s);
    return find_button(shot, g, ACCENT, 150);
  }
};

TEST_F(CardsWindow, QrCodeShowsThePairingLinkAndAcceptReachesTheHub) {
  LoopbackHttpServer hub;
  serve_hub(hub, kPairUrl);
  WindowGeometry g = open(hub);
  ASSERT_GT(g.width, 0);

  // The QR code sits at the pairing card's left, below its heading.
  std::string decoded;
  tools_.screenshot_until([&](const Screenshot& s) {
    decoded = decode_qr(s, g, 24, 90, 300, 420);
    return !decoded.empty();
  });
  EXPECT_EQ(decoded, kPairUrl);

  std::optional<Point> accept = accept_button(g);
  ASSERT_TRUE(accept) << window_->stderr_text();
  std::size_t before = hub.request_count();
  tools_.click(g.x + accept->x, g.y + accept->y);

  auto until = std::chrono::steady_clock::now() + 60s;
  std::vector<test::RecordedRequest> posts;
  while (std::chrono::steady_clock::now() < until && posts.empty()) {
    for (const auto& r : hub.requests()) {
      if (r.method == "POST") posts.push_back(r);
    }
    if (posts.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(posts.empty()) << hub.request_count() - before;
  // Give a second request, if there were one, time to arrive.
  std::this_thread::sleep_for(300ms);
  posts.clear();
  for (const auto& r : hub.requests()) {
    if (r.method == "POST") posts.push_back(r);
  }
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, "/api/sessions/first-id/accept");
  EXPECT_TRUE(posts[0].body.empty());
}

// Clicks a few milliseconds apart reach the window before one frame: each
// is a click of its own. "Accept" shows no toast and its session stays, so
// the button stays under the pointer.
TEST_F(CardsWindow, ClicksMillisecondsApartAcceptOnceEach) {
  LoopbackHttpServer hub;
  serve_hub(hub, kPairUrl);
  WindowGeometry g = open(hub);
  ASSERT_GT(g.width, 0);
  std::optional<Point> accept = accept_button(g);
  ASSERT_TRUE(accept) << window_->stderr_text();
  tools_.move_mouse(g.x + accept->x, g.y + accept->y);
  const auto posts = [&] {
    std::size_t n = 0;
    for (const auto& r : hub.requests()) n += r.method == "POST" ? 1 : 0;
    return n;
  };
  std::size_t expected = 0;
  for (const char* delay_ms : {"3", "8"}) {
    SCOPED_TRACE(delay_ms);
    test::run_tool({"xdotool", "click", "--repeat", "2", "--delay", delay_ms, "1"}, {display_.env()}, 5s);
    expected += 2;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (posts() < expected && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(300ms);  // room for a request too many
    EXPECT_EQ(posts(), expected);
  }
}

TEST_F(CardsWindow, CopyPairingLinkPutsTheLinkOnTheClipboard) {
  LoopbackHttpServer hub;
  serve_hub(hub, kPairUrl);
  WindowGeometry g = open(hub);
  ASSERT_GT(g.width, 0);
  std::optional<Point> button = copy_button(g);
  ASSERT_TRUE(button) << window_->stderr_text();
  tools_.click(g.x + button->x, g.y + button->y);

  std::string text;
  auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until && (text = clipboard()) != kPairUrl) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(text, kPairUrl);
  // The toast banner under the header says so.
  Screenshot shot = tools_.screenshot_until([&](const Screenshot& s) { return test::read_toast(s, g) == kPairingLinkCopied; });
  EXPECT_EQ(test::read_toast(shot, g), kPairingLinkCopied);
}

TEST_F(CardsWindow, AnEmptyLinkLeavesTheClipboardAsItWas) {
  test::TempDir dir;
  std::string file = dir.path() + "/before";
  std::ofstream(file) << "before";
  // xclip stays in the background as the owner of the clipboard.
  test::run_tool({"xclip", "-selection", "clipboard", "-i", file}, {display_.env()}, 5s);
  ASSERT_EQ(clipboard(), "before");

  LoopbackHttpServer hub;
  serve_hub(hub, "");
  WindowGeometry g = open(hub);
  ASSERT_GT(g.width, 0);
  std::optional<Point> button = copy_button(g);
  ASSERT_TRUE(button) << window_->stderr_text();
  tools_.click(g.x + button->x, g.y + button->y);
  // The toast shows, so the click was handled; the clipboard is untouched.
  Screenshot shot = tools_.screenshot_until([&](const Screenshot& s) { return test::read_toast(s, g) == kPairingLinkCopied; });
  ASSERT_EQ(test::read_toast(shot, g), kPairingLinkCopied);
  EXPECT_EQ(clipboard(), "before");
}

}  // namespace
}  // namespace kw
