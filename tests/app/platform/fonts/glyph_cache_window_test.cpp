// Texts that test the glyph cache, in the real program: Xvfb with Mesa's
// software OpenGL and a loopback hub.
#include <gtest/gtest.h>

#include <string>
#include <chrono>

#include "app/desktop_app.h"
#include "app/platform/fonts/cjk_font.h"
#include "app/widgets/palette.h"
#include "common/utf8_encode.h"
#include "support/window_on_hub.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::Reply;
using test::Screenshot;
using test::WindowGeometry;

// Ready, with the pairing card (whose device line shows `name`) on top.
void serve_hub(LoopbackHttpServer& hub, const std::string& name, const std::string& notifications) {
  hub.on("/api/pairing", Reply::json(200, R"({"name":")" + name +
                                              R"(","platform":"linux","pairCode":"482913","pairUrl":"kw://pair/x","downloadDir":"/tmp"})"));
  for (const char* path : {"/api/sessions", "/api/trusted", "/api/files"}) hub.on(path, Reply::json(200, "[]"));
  hub.on("/api/notifications", Reply::json(200, notifications));
  hub.on("/api/clipboard", Reply::json(200, R"({"text":"","source":"","updatedAt":0})"));
  hub.otherwise(Reply::status(204));
}

class GlyphCacheWindow : public test::WindowOnHub {
 protected:
  static int count(const Screenshot& s, const WindowGeometry& g, int x0, int y0, int x1, int y1, Rgb c,
                   int tolerance = 0) {
    return s.count(g.x + x0, g.y + y0, g.x + x1, g.y + y1, c.r, c.g, c.b, tolerance);
  }

  // The window once the "Ready" pill and the pairing card's ACCENT button
  // are drawn and the picture has stayed the same over three screenshots
  // and a second (glyphs bake over a few frames).
  Screenshot settled(const WindowGeometry& g) {
    const auto ready = [&](const Screenshot& s) {
      return count(s, g, 0, 0, g.width, 90, SUCCESS_BG) > 200 && count(s, g, 0, 90, g.width, g.height, ACCENT) > 2000;
    };
    using Clock = std::chrono::steady_clock;
    Screenshot last = tools_.screenshot_until(ready);
    Clock::time_point since = Clock::now();
    const Clock::time_point until = since + 20s;
    for (int same = 0; Clock::now() < until && (same < 2 || Clock::now() < since + 1s);) {
      Screenshot s = tools_.screenshot();
      if (s.ok() && ready(s) && s.rgb == last.rgb) {
        ++same;
        continue;
      }
      last = std::move(s);
      since = Clock::now();
      same = 0;
    }
    return last;
  }
};

// Yellow, as the faces of the emoji are and nothing else in the window is.
int yellow_pixels(const Screenshot& s, const WindowGeometry& g, int min_y) {
  int n = 0;
  for (int y = min_y; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const std::uint8_t* p = s.at(g.x + x, g.y + y);
      if (p[0] > 200 && p[1] > 140 && p[2] < 90) ++n;
    }
  }
  return n;
}

// Pixels that differ between two windows of the same size, from `top` down.
int differing_pixels(const Screenshot& a, const WindowGeometry& ga, const Screenshot& b, const WindowGeometry& gb,
                     int top) {
  int n = 0;
  for (int y = top; y < ga.height; ++y) {
    for (int x = 0; x < ga.width; ++x) {
      const std::uint8_t* p = a.at(ga.x + x, ga.y + y);
      const std::uint8_t* q = b.at(gb.x + x, gb.y + y);
      n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    }
  }
  return n;
}

TEST_F(GlyphCacheWindow, NineThousandCjkCharactersLeaveTheCardsDrawn) {
  std::string text;
  for (char32_t c = 0x4E00; c < 0x4E00 + 9000; ++c) append_utf8(text, c);
  LoopbackHttpServer hub;
  serve_hub(hub, "Desk", R"([{"app":"Chat","title":"Flood","text":")" + text + R"("}])");
  WindowGeometry g = open(hub);
  ASSERT_GT(g.width, 0);
  Screenshot shot = settled(g);
  // The header (title in TEXT_DARK, the pill), the white cards with their
  // borders and the pairing card's button all drawn: nothing went black.
  EXPECT_GT(count(shot, g, 0, 0, g.width, 90, SUCCESS_BG), 200) << window_->stderr_text();
  EXPECT_GT(count(shot, g, 60, 0, 400, 90, TEXT_DARK, 40), 150);
  EXPECT_GT(count(shot, g, 0, 90, g.width, g.height, WHITE), g.width * g.height / 3);
  EXPECT_GT(count(shot, g, 0, 90, g.width, g.height, CARD_BORDER, 4), 1000);
  EXPECT_GT(count(shot, g, 0, 90, g.width, g.height, ACCENT), 2000);
  // Still drawing: a later poll with other characters shows as well.
  EXPECT_TRUE(hub.wait_for_requests(hub.request_count() + 7, 10s));
  shot = settled(g);
  EXPECT_GT(count(shot, g, 0, 90, g.width, g.height, WHITE), g.width * g.height / 3);
}

TEST_F(GlyphCacheWindow, RowOfEmojiDiffersFromRowOfReplacementCharacters) {
  const auto shoot = [&](const std::string& name) {
    LoopbackHttpServer hub;
    serve_hub(hub, name, "[]");
    WindowGeometry g = open(hub);
    EXPECT_GT(g.width, 0);
    if (g.width == 0) return std::pair{Screenshot{}, g};
    Screenshot shot = settled(g);
    window_.reset();
    return std::pair{shot, g};
  };
  std::string emoji, replacement;
  for (char32_t c = 0x1F600; c < 0x1F60A; ++c) append_utf8(emoji, c);  // 😀 to 😉
  for (int i = 0; i < 10; ++i) append_utf8(replacement, 0xFFFD);
  auto [with_emoji, g1] = shoot("Desk " + emoji);
  auto [with_replacement, g2] = shoot("Desk " + replacement);
  ASSERT_TRUE(with_emoji.ok() && with_replacement.ok());
  ASSERT_EQ(g1.width, g2.width);
  ASSERT_EQ(g1.height, g2.height);
  // Below the header (the logo has colours of its own).
  const int top = 90;
  EXPECT_GT(differing_pixels(with_emoji, g1, with_replacement, g2, top), 300);
  // Drawn in their own colours, not in the text's.
  EXPECT_GT(yellow_pixels(with_emoji, g1, top), 200);
  EXPECT_EQ(yellow_pixels(with_replacement, g2, top), 0);
}

std::string cjk_run(char32_t first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) append_utf8(text, first + static_cast<char32_t>(i));
  return text;
}

std::string notification(const std::string& text) {
  return R"([{"app":"Chat","title":"Flood","text":")" + text + R"("}])";
}

// A window that has drawn more characters than its glyph cache holds (one
// notification of 9,000, then sets of 1,500 others, each replacing the
// last), then a device named with emoji and characters it has not drawn
// lately, draws that name as a window started on it does: pixel for pixel.
TEST_F(GlyphCacheWindow, AfterMoreCharactersThanTheCacheHoldsNewOnesDrawAsInAFreshWindow) {
  if (!first_regular_file(kCjkFontPaths)) GTEST_SKIP() << "no NotoSansCJK-Regular.ttc on this machine";
  const std::string name = "Grin \xf0\x9f\x98\x80 heart \xe2\x9d\xa4 \xe4\xbd\xa0\xe5\xa5\xbd";
  LoopbackHttpServer hub;
  serve_hub(hub, "Desk", notification(cjk_run(0x4E00, 9000)));
  WindowGeometry g = open(hub);
  ASSERT_GT(g.width, 0);
  settled(g);
  for (char32_t first : {0x7200, 0x7800, 0x7E00, 0x8400}) {
    serve_hub(hub, "Desk", notification(cjk_run(first, 1500)));
    ASSERT_TRUE(hub.wait_for_requests(hub.request_count() + 14, 10s));
    settled(g);
  }
  serve_hub(hub, name, "[]");
  ASSERT_TRUE(hub.wait_for_requests(hub.request_count() + 14, 10s));
  Screenshot after = settled(g);
  // Later polls change nothing.
  ASSERT_TRUE(hub.wait_for_requests(hub.request_count() + 7, 10s));
  after = settled(g);
  window_.reset();

  LoopbackHttpServer fresh_hub;
  serve_hub(fresh_hub, name, "[]");
  WindowGeometry f = open(fresh_hub);
  ASSERT_EQ(f.width, g.width);
  ASSERT_EQ(f.height, g.height);
  Screenshot fresh = settled(f);
  ASSERT_TRUE(after.ok() && fresh.ok());
  const int top = 90;  // below the header
  EXPECT_EQ(differing_pixels(after, g, fresh, f, top), 0);
  EXPECT_GT(yellow_pixels(fresh, f, top), 20) << "the grin is drawn";
}

}  // namespace
}  // namespace kw
