// The toast's life in the real program (Xvfb, Mesa's software OpenGL): it
// goes 4 s after the click that set it, not with the next 2 s frame.
#include <gtest/gtest.h>

#include <cstdio>

#include <thread>

#include "app/cards/pairing_texts.h"
#include "app/widgets/palette.h"
#include "support/loopback_http_server.h"
#include "support/toast_reading.h"
#include "support/window_on_hub.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::LoopbackHttpServer;
using test::Reply;
using test::Screenshot;
using test::WindowGeometry;

void serve_pairing_only(LoopbackHttpServer& hub) {
  hub.on("/api/pairing", Reply::json(200, R"({"name":"Desk","platform":"linux","pairCode":"482913",)"
                                          R"("pairUrl":"kestorwillow://pair?code=482913","downloadDir":"/tmp"})"));
  for (const char* path : {"/api/sessions", "/api/trusted", "/api/notifications", "/api/files"}) {
    hub.on(path, Reply::json(200, "[]"));
  }
  hub.on("/api/clipboard", Reply::json(200, R"({"text":"","source":"","updatedAt":0})"));
  hub.otherwise(Reply::status(200));
}

struct Point {
  int x = 0, y = 0;
};

// The middle of the "Copy pairing link" button: the rows of the window with
// a 180-point run of ACCENT fill (no text in ACCENT is that wide).
std::optional<Point> copy_link_button(const Screenshot& s, const WindowGeometry& g) {
  int first = -1, last = -1;
  for (int y = 0; y < g.height; ++y) {
    if (s.count(g.x, g.y + y, g.x + g.width, g.y + y + 1, ACCENT.r, ACCENT.g, ACCENT.b) >= 150) {
      if (first < 0) first = y;
      last = y;
    }
  }
  if (first < 0) return std::nullopt;
  const int y = (first + last) / 2;
  long sum = 0, n = 0;
  for (int x = 0; x < g.width; ++x) {
    if (s.is(g.x + x, g.y + y, ACCENT.r, ACCENT.g, ACCENT.b)) sum += x, ++n;
  }
  return Point{static_cast<int>(sum / n), y};
}

struct TimedShot {
  Clock::time_point begun, ended;
  Screenshot shot;
};

class ToastWindow : public test::WindowOnHub {};

// Screenshots of a part of the screen (the toast's band, and a part away
// from the screen's corner): the part's pixels as in a screenshot of the
// whole screen, the rest black.
TEST_F(ToastWindow, PartScreenshotReadsAsTheWholeScreenThere) {
  LoopbackHttpServer hub;
  serve_pairing_only(hub);
  WindowGeometry g = open(hub);
  ASSERT_GT(g.width, 0);
  tools_.screenshot_until([&](const Screenshot& s) { return copy_link_button(s, g).has_value(); }, 60s);
  for (const WindowGeometry& part : {test::toast_band(g), WindowGeometry{g.x + 101, g.y + 57, 333, 211}}) {
    SCOPED_TRACE(std::to_string(part.x) + "," + std::to_string(part.y));
    const auto inside = [&](int x, int y) {
      return x >= part.x && x < part.x + part.width && y >= part.y && y < part.y + part.height;
    };
    bool compared = false;
    // Between two whole screenshots that agree, the window drew nothing new.
    for (int tries = 0; tries < 20 && !compared; ++tries) {
      const Screenshot before = tools_.screenshot();
      const Screenshot shot = tools_.screenshot(part);
      const Screenshot after = tools_.screenshot();
      ASSERT_TRUE(before.ok() && shot.ok() && after.ok());
      if (before.rgb != after.rgb) continue;
      compared = true;
      ASSERT_EQ(shot.width, before.width);
      ASSERT_EQ(shot.height, before.height);
      int differ = 0, lit_outside = 0;
      for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
          const std::uint8_t* p = shot.at(x, y);
          const std::uint8_t* b = before.at(x, y);
          if (inside(x, y)) {
            differ += p[0] != b[0] || p[1] != b[1] || p[2] != b[2];
          } else {
            lit_outside += p[0] != 0 || p[1] != 0 || p[2] != 0;
          }
        }
      }
      EXPECT_EQ(differ, 0);
      EXPECT_EQ(lit_outside, 0);
    }
    EXPECT_TRUE(compared) << "the window kept drawing";
  }
}

// The toast's 4 s run from the frame that took the click, which a busy
// machine may draw well after xdotool's click: they are timed from the
// screenshots around the toast's first showing. The mouse moves about 1 s
// after that, so the window's 2 s frames come about 3 s and 5 s after it: a
// toast that waited for them would show until 5 s. It shows in every
// screenshot taken before 3.9 s after it was set and in none begun after 4.5 s.
TEST_F(ToastWindow, GoesFourSecondsAfterTheClick) {
  LoopbackHttpServer hub;
  serve_pairing_only(hub);
  WindowGeometry g = open(hub);
  ASSERT_GT(g.width, 0);
  Screenshot ready = tools_.screenshot_until([&](const Screenshot& s) { return copy_link_button(s, g).has_value(); });
  std::optional<Point> button = copy_link_button(ready, g);
  ASSERT_TRUE(button) << window_->stderr_text();
  // The first reading draws every candidate text once: not in the timed part.
  ASSERT_EQ(test::read_toast(ready, g), std::nullopt);
  const std::vector<std::string> copied = {kPairingLinkCopied};
  auto shows_toast = [&](const Screenshot& s) { return test::read_toast(s, g, copied) == kPairingLinkCopied; };

  // A busy machine may take screenshots too slowly to show the toast twice
  // before its end: such a round tells nothing, and the click is made again.
  bool judged = false;
  for (int round = 0; round < 3 && !judged; ++round) {
    const Clock::time_point click_begun = Clock::now();
    tools_.click(g.x + button->x, g.y + button->y);
    // Screenshots until the toast shows, read at once; the toast was set
    // after the last one without it began and before the first one with it
    // ended.
    std::vector<TimedShot> shots;
    auto take = [&] {
      TimedShot t;
      t.begun = Clock::now();
      t.shot = tools_.screenshot(test::toast_band(g));
      t.ended = Clock::now();
      shots.push_back(std::move(t));
    };
    do take();
    while (Clock::now() < click_begun + 60s && !shows_toast(shots.back().shot));
    ASSERT_TRUE(shows_toast(shots.back().shot)) << window_->stderr_text();
    const Clock::time_point set_after = shots.size() > 1 ? shots[shots.size() - 2].begun : click_begun;
    const Clock::time_point set_before = shots.back().ended;
    const std::size_t first_with = shots.size() - 1;
    // From then on, read afterwards (reading one takes longer than taking
    // it); the mouse moves once, 1 s after: moved before the window took the
    // click, the pointer would take the click along. Until 5.5 s, and at
    // least one begun after 4.5 s (a screenshot can take a second on a busy
    // machine).
    bool moved = false;
    while (Clock::now() < set_before + 20s &&
           (Clock::now() < set_before + 5500ms || shots.back().begun <= set_before + 4500ms)) {
      if (!moved && Clock::now() >= set_before + 1s) {
        tools_.move_mouse(g.x + g.width / 2, g.y + 20);
        moved = true;
      }
      take();
    }

    int before = 0, after = 0;
    std::vector<std::string> wrong;
    auto ms = [&](Clock::time_point t) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(t - set_after).count());
    };
    std::string taken;  // when each screenshot was taken, for the messages
    for (const TimedShot& t : shots) taken += " " + ms(t.begun) + "-" + ms(t.ended);
    taken += " (set before " + ms(set_before) + ")";
    for (std::size_t i = first_with + 1; i < shots.size(); ++i) {
      const TimedShot& t = shots[i];
      ASSERT_TRUE(t.shot.ok());
      if (t.ended < set_after + 3900ms) {
        ++before;
        if (test::read_toast(t.shot, g) != kPairingLinkCopied) wrong.push_back("no toast at " + ms(t.begun) + " ms");
      }
      if (t.begun > set_before + 4500ms) {
        ++after;
        if (test::read_toast(t.shot, g) != std::nullopt) wrong.push_back("a toast at " + ms(t.begun) + " ms");
      }
    }
    if (before == 0 || after == 0) {
      std::printf("[ toast ] round %d too slow to judge; screenshots (ms):%s\n", round, taken.c_str());
      continue;
    }
    judged = true;
    for (const std::string& w : wrong) ADD_FAILURE() << w << "; screenshots (ms):" << taken;
  }
  EXPECT_TRUE(judged) << "no round had screenshots on both sides of the toast's end";
}

}  // namespace
}  // namespace kw
