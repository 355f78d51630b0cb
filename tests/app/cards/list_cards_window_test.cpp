// The clipboard and trusted devices cards in the real program: Xvfb with
// Mesa's software OpenGL, clicks through xdotool, the clipboard through xclip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/cards/clipboard_card.h"
#include "app/cards/devices_card.h"
#include "app/widgets/palette.h"
#include "support/card_trace.h"
#include "support/loopback_http_server.h"
#include "support/program_under_test.h"
#include "support/window_frames.h"
#include "support/x_selection.h"
#include "support/xvfb_display.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Kind = TraceItem::Kind;
using test::LoopbackHttpServer;
using test::Reply;
using test::Screenshot;
using test::WindowGeometry;
using test::XclipOwner;

struct Point {
  int x = 0, y = 0;
};

// What the loopback hub serves: no pairing, so the window is offline and
// compact (no pairing card), with the lists as given.
struct HubData {
  std::string trusted = "[]";
  std::string clipboard = R"({"text":"","source":"","updatedAt":0})";
};

void serve_hub(LoopbackHttpServer& hub, const HubData& data) {
  hub.on("/api/pairing", Reply::status(404));
  for (const char* path : {"/api/sessions", "/api/notifications", "/api/files"}) hub.on(path, Reply::json(200, "[]"));
  hub.on("/api/trusted", Reply::json(200, data.trusted));
  hub.on("/api/clipboard", Reply::json(200, data.clipboard));
  hub.otherwise(Reply::status(204));
}

// Where the `label` button of the card titled `card` sits relative to the
// "Send current" button, as the window's own layout code places them for
// `snapshot` (the distance within these cards does not depend on the cards
// above them).
Point offset_from_send_current(const HubSnapshot& snapshot, const char* card, const char* label) {
  test::WindowFrames twin;
  twin.draw(snapshot);
  auto send_card = test::card_titled(twin.trace(), kClipboardTitle);
  auto target_card = test::card_titled(twin.trace(), card);
  EXPECT_TRUE(send_card && target_card);
  if (!send_card || !target_card) return {};
  std::optional<TraceItem> send, target;
  for (const TraceItem& b : test::items_inside(twin.trace(), *send_card, Kind::Button)) {
    if (b.text == kSendClipboardButton) send = b;
  }
  for (const TraceItem& b : test::items_inside(twin.trace(), *target_card, Kind::Button)) {
    if (b.text == label && !target) target = b;
  }
  EXPECT_TRUE(send && target);
  if (!send || !target) return {};
  ImVec2 a = test::centre(*send), b = test::centre(*target);
  return Point{static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
}

// The "Send current" button, the only ACCENT button of an offline window
// without peers: its top edge is the first long ACCENT run; its middle in
// window coordinates.
std::optional<Point> find_send_current(const Screenshot& s, const WindowGeometry& g) {
  const Rgb c = ACCENT;
  for (int y = 0; y < g.height; ++y) {
    int run = 0;
    for (int x = 0; x < g.width; ++x) {
      if (!s.is(g.x + x, g.y + y, c.r, c.g, c.b)) {
        run = 0;
        continue;
      }
      if (++run < 100) continue;
      // Walk along the top edge to its end, then down a column left of the label.
      int right = x;
      while (right + 1 < g.width && s.is(g.x + right + 1, g.y + y, c.r, c.g, c.b)) ++right;
      int left = x - run + 1;
      int bottom = y;
      while (bottom + 1 < g.height && s.is(g.x + left + 3, g.y + bottom + 1, c.r, c.g, c.b)) ++bottom;
      if (bottom - y < 20) return std::nullopt;
      return Point{(left + right) / 2, (y + bottom) / 2};
    }
  }
  return std::nullopt;
}

class ListCardsWindow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display_.ok()) << "Xvfb did not start"; }

  // Starts the program on the hub and waits until its first poll is drawn;
  // the "Send current" button's middle on the screen.
  std::optional<Point> open(const LoopbackHttpServer& hub) {
    window_ = std::make_unique<test::RunningWindow>(
        display_, std::vector<std::pair<std::string, std::optional<std::string>>>{{"KESTORWILLOW_URL", hub.base_url()}});
    auto id = tools_.wait_for_window("kestorwillow");
    EXPECT_TRUE(id) << window_->stderr_text();
    if (!id) return std::nullopt;
    geometry_ = tools_.geometry(*id).value_or(WindowGeometry{});
    EXPECT_TRUE(hub.wait_for_requests(6, 60s));
    // The hub error banner shows once the first poll is drawn.
    Screenshot shot = tools_.screenshot_until([&](const Screenshot& s) {
      return s.is(geometry_.x + 30, geometry_.y + 110, ALERT_BG.r, ALERT_BG.g, ALERT_BG.b) &&
             find_send_current(s, geometry_).has_value();
    });
    std::optional<Point> send = find_send_current(shot, geometry_);
    EXPECT_TRUE(send) << window_->stderr_text();
    if (!send) return std::nullopt;
    return Point{geometry_.x + send->x, geometry_.y + send->y};
  }

  void put_on_selection(const char* selection, const std::string& text) {
    std::string file = dir_.path() + "/" + selection;
    std::ofstream(file, std::ios::binary) << text;
    // xclip stays in the background as the owner of the selection.
    test::run_tool({"xclip", "-selection", selection, "-i", file}, {display_.env()}, 5s);
    auto until = std::chrono::steady_clock::now() + 5s;
    while (selection_text(selection) != text && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(selection_text(selection), text);
  }

  std::string selection_text(const char* selection) {
    return test::run_tool({"xclip", "-o", "-selection", selection}, {display_.env()}, 5s).out;
  }

  // The requests other than the poll's GETs, once `n` have come and no more
  // follow for a moment.
  std::vector<test::RecordedRequest> actions(const LoopbackHttpServer& hub, std::size_t n) {
    const auto collect = [&] {
      std::vector<test::RecordedRequest> out;
      for (const auto& r : hub.requests()) {
        if (r.method != "GET") out.push_back(r);
      }
      return out;
    };
    auto until = std::chrono::steady_clock::now() + 60s;
    while (collect().size() < n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(300ms);
    return collect();
  }

  // Opens the window on an empty hub, presses "Send current" and returns
  // what it posted.
  std::vector<test::RecordedRequest> press_send_current() {
    hub_ = std::make_unique<LoopbackHttpServer>();
    serve_hub(*hub_, {});
    std::optional<Point> send = open(*hub_);
    if (!send) return {};
    tools_.click(send->x, send->y);
    return actions(*hub_, 1);
  }

  // The toast banner (the only SUCCESS_BG area of an offline window).
  bool toast_shown(const Screenshot& s) const {
    return s.count(geometry_.x, geometry_.y, geometry_.x + geometry_.width, geometry_.y + geometry_.height,
                   SUCCESS_BG.r, SUCCESS_BG.g, SUCCESS_BG.b) > 2000;
  }
  bool wait_for_toast(bool shown, std::chrono::milliseconds timeout) {
    Screenshot shot = tools_.screenshot_until([&](const Screenshot& s) { return toast_shown(s) == shown; }, timeout);
    return toast_shown(shot) == shown;
  }

  test::XvfbDisplay display_;
  test::X11Tools tools_{display_};
  test::TempDir dir_;
  std::unique_ptr<LoopbackHttpServer> hub_;
  std::unique_ptr<test::RunningWindow> window_;
  WindowGeometry geometry_;
};

TEST_F(ListCardsWindow, SendCurrentPostsTheClipboardSelection) {
  put_on_selection("clipboard", "copied on the desktop \u2713\n  second line");
  put_on_selection("primary", "only selected, never copied");
  std::vector<test::RecordedRequest> posts = press_send_current();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].request_line, "POST /api/clipboard HTTP/1.1");
  EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
  EXPECT_EQ(posts[0].body, "{\"source\":\"Desktop\",\"text\":\"copied on the desktop \u2713\\n  second line\"}");
}

TEST_F(ListCardsWindow, CopyFillsTheClipboardSelectionOnly) {
  put_on_selection("primary", "selected elsewhere");
  LoopbackHttpServer hub;
  HubData data;
  data.clipboard = R"({"text":"from the phone\nline two","source":"Pixel 8","updatedAt":0})";
  serve_hub(hub, data);
  std::optional<Point> send = open(hub);
  ASSERT_TRUE(send);
  HubSnapshot twin;
  twin.error = kHubUnreachableText;
  twin.clipboard = {"from the phone\nline two", "Pixel 8", 0};
  Point offset = offset_from_send_current(twin, kClipboardTitle, kCopyClipboardButton);
  tools_.click(send->x + offset.x, send->y + offset.y);

  std::string text;
  auto until = std::chrono::steady_clock::now() + 60s;
  while ((text = selection_text("clipboard")) != "from the phone\nline two" && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(text, "from the phone\nline two");
  EXPECT_EQ(selection_text("primary"), "selected elsewhere");
  EXPECT_TRUE(actions(hub, 0).empty());
}

TEST_F(ListCardsWindow, SendCurrentWithoutClipboardTextPostsNothing) {
  // Old ways of sharing text, never to be taken for the clipboard.
  test::set_cut_buffer(display_, "stale cut buffer");
  XclipOwner primary(display_, "primary", "only selected");
  ASSERT_TRUE(primary.ok());
  LoopbackHttpServer hub;
  serve_hub(hub, {});
  std::optional<Point> send = open(hub);
  ASSERT_TRUE(send);
  const struct {
    const char* what;
    std::optional<std::string> bytes;  // nothing: no owner
    std::string target;
    bool silent;  // the owner is stopped and answers nothing
  } cases[] = {
      {"no owner", std::nullopt, "", false},
      {"an image only", std::string("\x89PNG\r\n\x1a\n", 8), "image/png", false},
      {"an owner that does not answer", "still mine", "", true},
      // Sent cut, it would lose its end without a word.
      {"a text beyond 16 MiB", test::sample_text(16 * 1024 * 1024 + 1), "", false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<XclipOwner> owner;
    if (c.bytes) {
      owner = std::make_unique<XclipOwner>(display_, "clipboard", *c.bytes, c.target);
      ASSERT_TRUE(owner->ok()) << c.what;
      if (c.silent) owner->pause();
    }
    // The last case's toast goes after its 4 s.
    ASSERT_TRUE(wait_for_toast(false, 60s)) << c.what;
    tools_.click(send->x, send->y);
    // The toast says the local clipboard is empty: the only toast of the
    // button that sends nothing.
    EXPECT_TRUE(wait_for_toast(true, 60s)) << c.what;
    // Away again once the window has taken the click, so the next click's
    // pointer move is a move.
    tools_.move_mouse(send->x, send->y + 40);
    EXPECT_TRUE(actions(hub, 0).empty()) << c.what;
    if (c.silent) {
      owner->resume();
      EXPECT_EQ(test::paste(display_, "clipboard").out, "still mine");
      EXPECT_TRUE(owner->running());
    }
  }
  EXPECT_EQ(test::paste(display_, "primary").out, "only selected");
  EXPECT_TRUE(primary.running());
}

// The shipped second of owner silence, seen from the hub: an owner that
// answers each request at 0.5 s is read and its text sent (the layer's own
// test binds the second closely; a loaded machine can delay the window by
// tenths of a second); one that answers at 1.3 s is given up, and nothing is
// sent.
TEST_F(ListCardsWindow, SendCurrentWaitsOneSecondForTheOwner) {
  LoopbackHttpServer hub;
  serve_hub(hub, {});
  std::optional<Point> send = open(hub);
  ASSERT_TRUE(send);
  const struct {
    std::chrono::milliseconds delay;
    bool sent;
  } cases[] = {{500ms, true}, {1300ms, false}};
  std::size_t posted = 0;
  for (const auto& c : cases) {
    test::OwnerScript script{{{"UTF8_STRING", "slow owner \u2713"}}, c.delay};
    test::ScriptedOwner owner(display_, script);
    ASSERT_TRUE(owner.ok());
    ASSERT_TRUE(wait_for_toast(false, 60s)) << c.delay.count();
    tools_.click(send->x, send->y);
    EXPECT_TRUE(wait_for_toast(true, 60s)) << c.delay.count();
    tools_.move_mouse(send->x, send->y + 40);
    if (c.sent) ++posted;
    std::vector<test::RecordedRequest> posts = actions(hub, posted);
    ASSERT_EQ(posts.size(), posted) << c.delay.count();
    if (c.sent) EXPECT_EQ(posts.back().body, "{\"source\":\"Desktop\",\"text\":\"slow owner \u2713\"}");
  }
}

TEST_F(ListCardsWindow, SendCurrentPostsAMebibyteWhole) {
  const std::string text = test::sample_text(1 << 20);
  XclipOwner owner(display_, "clipboard", text);
  ASSERT_TRUE(owner.ok());
  std::vector<test::RecordedRequest> posts = press_send_current();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].request_line, "POST /api/clipboard HTTP/1.1");
  nlohmann::json body = nlohmann::json::parse(posts[0].body, nullptr, false);
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(body["source"], "Desktop");
  EXPECT_TRUE(body["text"] == text) << body["text"].get<std::string>().size();
  EXPECT_TRUE(owner.running());
}

TEST_F(ListCardsWindow, CopyPutsTheWholeEntryOnTheClipboardToStay) {
  XclipOwner primary(display_, "primary", "only selected");
  ASSERT_TRUE(primary.ok());
  const test::NamedText cases[] = {
      {"holding U+0000", std::string("before\0after", 12)},
      {"1 MiB", test::sample_text(1 << 20)},
  };
  for (const auto& c : cases) {
    LoopbackHttpServer hub;
    HubData data;
    data.clipboard = nlohmann::json{{"text", c.text}, {"source", "Pixel 8"}, {"updatedAt", 0}}.dump();
    serve_hub(hub, data);
    std::optional<Point> send = open(hub);
    ASSERT_TRUE(send) << c.what;
    HubSnapshot twin;
    twin.error = kHubUnreachableText;
    twin.clipboard = {c.text, "Pixel 8", 0};
    Point offset = offset_from_send_current(twin, kClipboardTitle, kCopyClipboardButton);
    tools_.click(send->x + offset.x, send->y + offset.y);

    std::string pasted = test::paste_until(display_, "clipboard", c.text);
    EXPECT_EQ(pasted.size(), c.text.size()) << c.what;
    EXPECT_TRUE(pasted == c.text) << c.what;
    // Long after the press, other programs can still paste it.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(test::paste(display_, "clipboard").out == c.text) << c.what;
    EXPECT_TRUE(actions(hub, 0).empty()) << c.what;
    window_.reset();
  }
  EXPECT_EQ(test::paste(display_, "primary").out, "only selected");
}

TEST_F(ListCardsWindow, RevokeAllSendsOneDeletePerDevice) {
  LoopbackHttpServer hub;
  HubData data;
  data.trusted = R"([{"id":"pixel 8","name":"Pixel 8","platform":"android"},{"id":"lap","name":"Laptop","platform":"linux"}])";
  serve_hub(hub, data);
  std::optional<Point> send = open(hub);
  ASSERT_TRUE(send);
  HubSnapshot twin;
  twin.error = kHubUnreachableText;
  twin.trusted = {{"pixel 8", "Pixel 8", "android"}, {"lap", "Laptop", "linux"}};
  Point offset = offset_from_send_current(twin, kDevicesTitle, kRevokeAllButton);
  ASSERT_LT(send->y + offset.y, geometry_.y + geometry_.height) << "the button is below the window";
  tools_.click(send->x + offset.x, send->y + offset.y);

  std::vector<test::RecordedRequest> deletes = actions(hub, 2);
  std::vector<std::string> lines;
  for (const auto& r : deletes) lines.push_back(r.request_line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"DELETE /api/trusted/lap HTTP/1.1", "DELETE /api/trusted/pixel%208 HTTP/1.1"}));
}

}  // namespace
}  // namespace kw
