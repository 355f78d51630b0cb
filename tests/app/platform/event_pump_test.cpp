#include "app/platform/event_pump.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "app/platform/layout_watch.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

SDL_Event key_event(Uint32 type, SDL_Scancode key) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = key;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event button_event(Uint32 type, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event motion_event(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Which event would undo what the frame's earlier events did to a key or
// button, so that the toolkit would never see it.
TEST(InputBatch, AnEventThatUndoesAnEarlierOneOfTheFrameEndsIt) {
  const SDL_Event ret_down = key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
  const SDL_Event ret_up = key_event(SDL_KEYUP, SDL_SCANCODE_RETURN);
  const SDL_Event tab_up = key_event(SDL_KEYUP, SDL_SCANCODE_TAB);
  const SDL_Event left_down = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  const SDL_Event left_up = button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
  const SDL_Event right_down = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
  struct Case {
    const char* what;
    std::vector<SDL_Event> before;
    SDL_Event next;
    bool undone;
  };
  const Case cases[] = {
      {"a key's release after its press", {ret_down}, ret_up, true},
      {"a key's press after its release", {ret_up}, ret_down, true},
      {"a held key repeating", {ret_down, ret_down}, ret_down, false},
      {"another key's release", {ret_down}, tab_up, false},
      {"a click's release after its press (the toolkit keeps the press)", {left_down}, left_up, false},
      {"a second press of the button", {left_down, left_up}, left_down, true},
      {"another button's press", {left_down, left_up}, right_down, false},
      {"motion", {left_down, left_up, ret_down}, motion_event(3, 4), false},
  };
  for (const Case& c : cases) {
    InputBatch batch;
    for (const SDL_Event& e : c.before) {
      ASSERT_FALSE(batch.undone_by(e)) << c.what;
      batch.add(e);
    }
    EXPECT_EQ(batch.undone_by(c.next), c.undone) << c.what;
    batch.clear();
    EXPECT_FALSE(batch.undone_by(c.next)) << c.what << ", in the next frame";
  }
}

// The window's event loop on SDL's dummy video driver (no display), with
// events pushed into SDL's queue from another thread as the system would
// put them there, and the window's own update drawn headless in each frame.
class EventLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("event loop", 0, 0, 880, 960, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    ASSERT_TRUE(ImGui_ImplSDL2_InitForOpenGL(window_, nullptr));
    backend_ = true;
    // The usual hub: a pairing, two sessions, a clipboard text.
    HubSnapshot s;
    s.pairing = Pairing{"Desk", "linux", "123456", "kw://pair/1", "/tmp"};
    for (const char* id : {"s1", "s2"}) {
      Session session;
      session.sessionId = id;
      session.sender = "Phone";
      session.files.push_back(FileMeta{"IMG_1.jpg", 1000, std::nullopt});
      session.totalSize = 1000;
      s.sessions.push_back(session);
    }
    s.clipboard = ClipboardEntry{"Shared text from the phone", "Phone", 1700000000000ull};
    app_.hub_cell->replace(s);
  }

  void TearDown() override {
    if (backend_) ImGui_ImplSDL2_Shutdown();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // Runs the loop until an SDL_QUIT event; `body` runs in each frame,
  // after the window's update.
  void run(const std::function<void()>& body = [] {}) {
    RepaintGate gate;
    EventPump pump(window_, gate, scheduler_);
    pump.run([&](Clock::time_point start) {
      scheduler_.start_frame(start);
      frames_.push_back(start);
      ui_.frame([&] {
        desktop_app_update(app_, ui_.gui());
        body();
      });
      scheduler_.end_frame({ui_.gui().next_frame_by, ui_.fonts().needs_rebuild(),
                            layout_.moved(*ImGui::GetCurrentContext())});
    });
  }

  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

  int frames_in(Clock::time_point from, Clock::time_point to) const {
    return static_cast<int>(
        std::count_if(frames_.begin(), frames_.end(), [&](Clock::time_point t) { return t >= from && t < to; }));
  }

  test::HeadlessUi ui_;
  SDL_Window* window_ = nullptr;
  bool backend_ = false;
  DesktopApp app_;
  FrameScheduler scheduler_;
  LayoutWatch layout_;
  std::vector<Clock::time_point> frames_;
};

// 1,000 motion events, one a millisecond, as a fast mouse sends them: the
// frames follow at most every 16 ms while the burst lasts, and three after
// it (the one handling its last event and two), not three for every event;
// and the window keeps answering while it lasts.
TEST_F(EventLoop, MotionBurstDrawsFramesAtTheDisplaysRate) {
  Clock::time_point first, last;
  std::thread mouse([&] {
    std::this_thread::sleep_for(300ms);  // start-up frames first
    first = Clock::now();
    for (int i = 0; i < 1000; ++i) {
      std::this_thread::sleep_until(first + i * 1ms);
      push(motion_event(100 + i % 600, 300 + i % 400));
    }
    last = Clock::now();
    std::this_thread::sleep_for(1s);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
  });
  run();
  mouse.join();

  const auto burst = last - first;
  const long paced = static_cast<long>(burst / FrameScheduler::kFramePace);
  const int during = frames_in(first, last);
  const int after = frames_in(last, last + 1s);
  EXPECT_GE(during, std::max<long>(1, burst / 100ms)) << "burst of " << burst.count() / 1000000 << " ms";
  EXPECT_LE(during, paced + 1) << "burst of " << burst.count() / 1000000 << " ms";
  EXPECT_GE(after, 1);
  EXPECT_LE(after, FrameScheduler::kFramesAfterInput + 1);  // + the frame that may have begun as it ended
  for (std::size_t i = 1; i < frames_.size(); ++i) {
    if (frames_[i] >= first) EXPECT_GE(frames_[i] - frames_[i - 1], FrameScheduler::kFramePace) << i;
  }
}

// A key pressed and released before the next frame: the toolkit sees it
// down in one frame and up in a later one, so the press is not lost.
TEST_F(EventLoop, KeyPressedAndReleasedBetweenFramesIsSeenDown) {
  std::vector<bool> down;
  std::atomic<bool> seen_up_after_down{false};
  std::thread keyboard([&] {
    std::this_thread::sleep_for(300ms);
    // Both in the queue before the loop takes either.
    SDL_Event events[] = {key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN), key_event(SDL_KEYUP, SDL_SCANCODE_RETURN)};
    SDL_PeepEvents(events, 2, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < 100 && !seen_up_after_down; ++i) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(100ms);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
  });
  run([&] {
    const bool now_down = ImGui::GetIO().KeysDown[SDL_SCANCODE_RETURN];
    if (!now_down && !down.empty() && std::find(down.begin(), down.end(), true) != down.end()) seen_up_after_down = true;
    down.push_back(now_down);
  });
  keyboard.join();
  auto pressed = std::find(down.begin(), down.end(), true);
  ASSERT_NE(pressed, down.end());
  EXPECT_EQ(std::count(down.begin(), down.end(), true), 1);
  EXPECT_NE(std::find(pressed, down.end(), false), down.end());
}

}  // namespace
}  // namespace kw
