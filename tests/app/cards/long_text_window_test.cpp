// Every card's hub text at 40 KiB and 1 MiB in the real program: the window
// stays up, keeps drawing its cards, and the clipboard box scrolls to the end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "app/cards/clipboard_texts.h"
#include "app/widgets/palette.h"
#include "hub/hub_snapshot.h"
#include "support/loopback_http_server.h"
#include "support/window_on_hub.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using test::LoopbackHttpServer;
using test::Reply;
using test::Screenshot;
using test::WindowGeometry;

constexpr std::size_t k40KiB = 40 * 1024;
constexpr std::size_t k1MiB = 1024 * 1024;

// One paragraph of ordinary words, `bytes` long.
std::string words(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "ordinary words in one long paragraph ";
  text.resize(bytes);
  return text;
}

enum class Field { DeviceName, NotificationTitle, NotificationText, Sender, FileName, PairingName, ClipboardSource, ClipboardText };

// The usual hub (a pairing, a session, a device, a notification, a
// clipboard text), with `field` holding `text`.
void serve_hub(LoopbackHttpServer& hub, Field field, const std::string& text) {
  const auto pick = [&](Field f, const char* usual) { return field == f ? text : std::string(usual); };
  hub.on("/api/pairing", Reply::json(200, json{{"name", pick(Field::PairingName, "Desk")},
                                                {"platform", "linux"},
                                                {"pairCode", "482913"},
                                                {"pairUrl", "kw://pair/x"},
                                                {"downloadDir", "/tmp"}}
                                              .dump()));
  json file = {{"name", pick(Field::FileName, "photo.jpg")}, {"size", 2048}};
  hub.on("/api/sessions", Reply::json(200, json::array({json{{"sessionId", "s1"},
                                                             {"sender", pick(Field::Sender, "Pixel 8")},
                                                             {"files", json::array({file})},
                                                             {"totalSize", 2048}}})
                                               .dump()));
  hub.on("/api/trusted",
         Reply::json(200, json::array({json{{"id", "d1"}, {"name", pick(Field::DeviceName, "Pixel 8")}, {"platform", "android"}}})
                              .dump()));
  hub.on("/api/notifications", Reply::json(200, json::array({json{{"app", "Chat"},
                                                                  {"title", pick(Field::NotificationTitle, "Anna")},
                                                                  {"text", pick(Field::NotificationText, "See you at 8")}}})
                                                    .dump()));
  hub.on("/api/clipboard", Reply::json(200, json{{"text", pick(Field::ClipboardText, "from the phone")},
                                                  {"source", pick(Field::ClipboardSource, "Pixel 8")},
                                                  {"updatedAt", 0}}
                                                .dump()));
  hub.on("/api/files", Reply::json(200, "[]"));
  hub.otherwise(Reply::status(204));
}

int count(const Screenshot& s, const WindowGeometry& g, int x0, int y0, int x1, int y1, Rgb c, int tolerance = 0) {
  return s.count(g.x + x0, g.y + y0, g.x + x1, g.y + y1, c.r, c.g, c.b, tolerance);
}

// The cards are drawn: the "Ready" pill, white cards over much of the
// window, and text in them.
bool cards_drawn(const Screenshot& s, const WindowGeometry& g) {
  return count(s, g, 0, 0, g.width, 90, SUCCESS_BG) > 200 && count(s, g, 0, 90, g.width, g.height, WHITE) > 150000 &&
         count(s, g, 0, 90, g.width, g.height, TEXT_DARK, 40) > 100 &&
         count(s, g, 0, 90, g.width, g.height, ACCENT) > 300;  // the pairing code or its button
}

struct Case {
  const char* name;
  Field field;
};

class LongTextWindow : public test::WindowOnHub, public ::testing::WithParamInterface<Case> {};

// The fault: a long clipboard text aborted the program (16-bit draw indices)
// at every start; long names made every frame lay the whole text out.
TEST_P(LongTextWindow, StaysUpAndDrawsTheCards) {
  for (std::size_t bytes : {k40KiB, k1MiB}) {
    const std::string what = std::string(GetParam().name) + " of " + std::to_string(bytes) + " bytes";
    LoopbackHttpServer hub;
    serve_hub(hub, GetParam().field, words(bytes));
    WindowGeometry g = open(hub);
    ASSERT_GT(g.width, 0) << what;
    // Two polls drawn, and frames after them.
    EXPECT_TRUE(hub.wait_for_requests(12, 40s)) << what;  // slow under the sanitizers
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(window_->process().running()) << what << ": " << window_->stderr_text();
    Screenshot shot = tools_.screenshot_until([&](const Screenshot& s) { return cards_drawn(s, g); }, 60s);
    EXPECT_TRUE(cards_drawn(shot, g)) << what;
    EXPECT_TRUE(window_->process().running()) << what << ": " << window_->stderr_text();
    window_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, LongTextWindow,
                         ::testing::Values(Case{"device_name", Field::DeviceName},
                                           Case{"notification_title", Field::NotificationTitle},
                                           Case{"notification_text", Field::NotificationText},
                                           Case{"session_sender", Field::Sender},
                                           Case{"session_file_name", Field::FileName},
                                           Case{"pairing_name", Field::PairingName},
                                           Case{"clipboard_source", Field::ClipboardSource},
                                           Case{"clipboard_text", Field::ClipboardText}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // window coordinates, the frame's outer edge
};

// The clipboard's text box: the SURFACE_SOFT frame inside a WHITE card
// whose left edge is the column's inner edge (42), found down that edge.
std::optional<Box> find_text_box(const Screenshot& s, const WindowGeometry& g) {
  const auto soft = [&](int x, int y) { return s.is(g.x + x, g.y + y, SURFACE_SOFT.r, SURFACE_SOFT.g, SURFACE_SOFT.b); };
  const auto white = [&](int x, int y) { return s.is(g.x + x, g.y + y, WHITE.r, WHITE.g, WHITE.b); };
  const int x = 52;  // past the rounded corners, inside the margin
  for (int y = 1; y < g.height; ++y) {
    if (!soft(x, y) || !white(x, y - 1)) continue;
    int bottom = y;
    while (bottom + 1 < g.height && soft(x, bottom + 1)) ++bottom;
    if (bottom + 1 >= g.height || !white(x, bottom + 1) || bottom - y < 100) {
      y = bottom;
      continue;
    }
    int right = x;
    while (right + 1 < g.width && soft(right + 1, y + 11)) ++right;
    return Box{42, y, right + 1, bottom + 1};
  }
  return std::nullopt;
}

// Offline (no pairing card), with only a clipboard text, so its card sits
// in view below the hub error banner.
void serve_clipboard(LoopbackHttpServer& hub, const std::string& text) {
  hub.on("/api/pairing", Reply::status(404));
  for (const char* path : {"/api/sessions", "/api/trusted", "/api/notifications", "/api/files"}) {
    hub.on(path, Reply::json(200, "[]"));
  }
  hub.on("/api/clipboard", Reply::json(200, json{{"text", text}, {"source", "Pixel 8"}, {"updatedAt", 0}}.dump()));
  hub.otherwise(Reply::status(204));
}

// Lines of ordinary text, then a last screenful of lines of "@" that ink
// the box far more than any line before.
std::string text_ending_in_ink(std::size_t bytes) {
  std::string end;
  for (int i = 0; i < 10; ++i) end += std::string(80, '@') + "\n";
  end += std::string(80, '@');
  std::string text;
  for (int n = 0; text.size() + end.size() < bytes; ++n) text += "line " + std::to_string(n) + " of the shared text\n";
  text.resize(bytes - end.size());
  return text + end;
}

class ClipboardBoxWindow : public test::WindowOnHub {};

TEST_F(ClipboardBoxWindow, ScrollsToTheEndOfALongText) {
  for (std::size_t bytes : {k40KiB, k1MiB}) {
    const std::string what = std::to_string(bytes) + " bytes";
    const std::string text = text_ending_in_ink(bytes);
    LoopbackHttpServer hub;
    serve_clipboard(hub, text);
    WindowGeometry g = open(hub);
    ASSERT_GT(g.width, 0) << what;
    EXPECT_TRUE(hub.wait_for_requests(6, 60s)) << what;
    Screenshot top = tools_.screenshot_until([&](const Screenshot& s) { return find_text_box(s, g).has_value(); }, 60s);
    std::optional<Box> box = find_text_box(top, g);
    ASSERT_TRUE(box) << what;
    // The 110-point area and its 12-point margins.
    EXPECT_NEAR(box->y1 - box->y0, 110 + 24, 1) << what;
    const int x0 = box->x0 + 12, y0 = box->y0 + 12, x1 = box->x1 - 12, y1 = box->y1 - 12;
    const auto ink = [&](const Screenshot& s) { return count(s, g, x0, y0, x1 - 16, y1, TEXT_DARK, 60); };
    ASSERT_GT(ink(top), 200) << what;

    // The wheel over the box: a 40 KiB text to its end, a 1 MiB one some
    // way down (its end is reached by the scroll bar in the card's own test).
    // The pointer stays there: a slow window takes the steps after xdotool
    // has sent them, and scrolls whatever is under the pointer then.
    const int steps = bytes == k40KiB ? 450 : 40;
    test::run_tool({"xdotool", "mousemove", "--sync", std::to_string(g.x + (x0 + x1) / 2), std::to_string(g.y + (y0 + y1) / 2),
                    "click", "--repeat", std::to_string(steps), "--delay", "4", "5"},
                   {display_.env()}, 60s);
    const auto box_pixels = [&](const Screenshot& s) {
      std::vector<std::uint8_t> out;
      for (int y = y0; y < y1; ++y) out.insert(out.end(), s.at(g.x + x0, g.y + y), s.at(g.x + x1 - 16, g.y + y));
      return out;
    };
    const int before = ink(top);
    if (bytes == k40KiB) {
      // The last lines fill the box with ink.
      Screenshot end = tools_.screenshot_until([&](const Screenshot& s) { return ink(s) > 2 * before; }, 60s);
      EXPECT_GT(ink(end), 2 * before) << what;
    } else {
      Screenshot later = tools_.screenshot_until([&](const Screenshot& s) { return box_pixels(s) != box_pixels(top); }, 60s);
      EXPECT_NE(box_pixels(later), box_pixels(top)) << what << ": the box did not scroll";
    }
    EXPECT_TRUE(window_->process().running()) << what << ": " << window_->stderr_text();
    window_.reset();
  }
}

}  // namespace
}  // namespace kw
