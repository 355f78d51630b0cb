#include "app/platform/event_pump.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "app/platform/layout_watch.h"
#include "app/widgets/buttons.h"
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

const SDL_Event kDown = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
const SDL_Event kUp = button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
const SDL_Event kRightDown = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
const SDL_Event kRightUp = button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
const SDL_Event kSpaceDown = key_event(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
const SDL_Event kSpaceUp = key_event(SDL_KEYUP, SDL_SCANCODE_SPACE);

// Which event would undo what the frame's earlier events did to a key or
// button, so that the toolkit would never see it, in this frame and in the
// next two (each frame drawn without it).
TEST(InputBatch, AnEventThatUndoesAnEarlierOneOfTheFrameEndsIt) {
  const SDL_Event tab_up = key_event(SDL_KEYUP, SDL_SCANCODE_TAB);
  struct Case {
    const char* what;
    std::vector<SDL_Event> earlier;  // in the frame before
    std::vector<SDL_Event> before;
    SDL_Event next;
    std::vector<bool> undone;  // in this frame, then in each frame after, until taken
  };
  const Case cases[] = {
      {"a key's release after its press", {}, {kSpaceDown}, kSpaceUp, {true, false}},
      {"a key's press after its release", {}, {kSpaceUp}, kSpaceDown, {true, false}},
      {"a held key repeating", {}, {kSpaceDown, kSpaceDown}, kSpaceDown, {false}},
      {"another key's release", {}, {kSpaceDown}, tab_up, {false}},
      {"a click's release after its press (the toolkit keeps the press)", {}, {kDown}, kUp, {false}},
      // The next frame shows the first press; the one after, the release.
      {"a second press of the button", {}, {kDown, kUp}, kDown, {true, true, false}},
      {"a press after a release of a press shown before", {kDown}, {kUp}, kDown, {true, false}},
      {"a press after a click shown before", {kDown, kUp}, {}, kDown, {true, false}},
      {"a press of a button still down", {kDown}, {}, kDown, {false}},
      {"another button's press", {}, {kDown, kUp}, kRightDown, {false}},
      {"motion", {}, {kDown, kUp, kSpaceDown}, motion_event(3, 4), {false}},
  };
  for (const Case& c : cases) {
    InputBatch batch;
    for (const std::vector<SDL_Event>* events : {&c.earlier, &c.before}) {
      for (const SDL_Event& e : *events) {
        ASSERT_FALSE(batch.undone_by(e)) << c.what;
        batch.add(e);
      }
      if (events == &c.earlier && !c.earlier.empty()) batch.clear();
    }
    for (std::size_t frame = 0; frame < c.undone.size(); ++frame) {
      EXPECT_EQ(batch.undone_by(c.next), c.undone[frame]) << c.what << ", " << frame << " frames later";
      batch.clear();
    }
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
      in_frame_ = true;
      scheduler_.start_frame(start);
      frames_.push_back(start);
      if (pointer_) ImGui::GetIO().MousePos = *pointer_;
      ui_.frame([&] {
        desktop_app_update(app_, ui_.gui());
        body();
      });
      scheduler_.end_frame({ui_.gui().next_frame_by, ui_.fonts().needs_rebuild(),
                            layout_.moved(*ImGui::GetCurrentContext())});
      last_frame_end_ = Clock::now().time_since_epoch().count();
      in_frame_ = false;
    });
  }

  // For a thread beside the loop: waits until the loop has drawn its
  // start-up frames (fonts built, layout settled) and has drawn none for
  // `quiet`, then returns.
  void wait_until_idle(std::chrono::milliseconds quiet) const {
    const auto until = Clock::now() + 120s;
    while (Clock::now() < until) {
      const long long end = last_frame_end_;
      if (end != 0 && !in_frame_ && Clock::now().time_since_epoch().count() - end >= Clock::duration(quiet).count()) {
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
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
  // Where the pointer is for the toolkit: SDL's dummy driver gives no
  // window the pointer, so the backend finds none.
  std::optional<ImVec2> pointer_;
  std::atomic<bool> in_frame_{false};
  std::atomic<long long> last_frame_end_{0};  // steady clock ticks; 0: none yet
};

// 1,000 motion events, one a millisecond, as a fast mouse sends them: the
// frames follow at most every 16 ms while the burst lasts, and three after
// it (the one handling its last event and two), not three for every event;
// and the window keeps answering while it lasts.
TEST_F(EventLoop, MotionBurstDrawsFramesAtTheDisplaysRate) {
  Clock::time_point first, last;
  std::thread mouse([&] {
    wait_until_idle(500ms);  // start-up frames first: a sanitizer build on a busy machine takes seconds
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

// Presses that reach the loop together, before one frame, as a fast mouse
// or keyboard (or a slow frame) brings them: each press is one press for the
// toolkit. Each burst goes into SDL's queue at once, followed by a press and
// release of F12: once the toolkit has seen F12 released, it has seen the
// burst's last event at least one frame before.
struct Burst {
  std::vector<SDL_Event> events;
  int clicks;       // on the button, from the start
  int key_presses;  // of Space, from the start
  bool button_down;
  bool key_down;
};

struct PressCase {
  const char* name;
  std::vector<Burst> bursts;
};

class Presses : public EventLoop, public ::testing::WithParamInterface<PressCase> {};

TEST_P(Presses, EachPressIsOnePress) {
  struct Seen {
    int clicks, key_presses;
    bool button_down, key_down;
  };
  std::vector<Seen> seen;  // when F12 is seen released
  std::atomic<int> marks{0};
  int clicks = 0, key_presses = 0;
  const std::vector<Burst>& bursts = GetParam().bursts;
  pointer_ = ImVec2(120, 110);  // on the button
  std::atomic<bool> hovered{false};
  std::thread input([&] {
    // Not before the toolkit has the button under the pointer.
    const auto ready_by = Clock::now() + 20s;
    while (!hovered && Clock::now() < ready_by) std::this_thread::sleep_for(5ms);
    for (std::size_t b = 0; b < bursts.size(); ++b) {
      std::vector<SDL_Event> events = bursts[b].events;
      events.push_back(key_event(SDL_KEYDOWN, SDL_SCANCODE_F12));
      events.push_back(key_event(SDL_KEYUP, SDL_SCANCODE_F12));
      EXPECT_EQ(SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_ADDEVENT, SDL_FIRSTEVENT,
                               SDL_LASTEVENT),
                static_cast<int>(events.size()));
      const auto until = Clock::now() + 20s;
      while (marks < static_cast<int>(b + 1) && Clock::now() < until) std::this_thread::sleep_for(5ms);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
  });
  run([&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    ImGui::Begin("presses", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorScreenPos(ImVec2(100, 100));
    if (card_button(ui_.gui(), "Send current", plain_button(ImVec2(100, 30)))) ++clicks;
    if (ImGui::IsItemHovered()) hovered = true;
    ImGui::End();
    if (ImGui::IsKeyPressed(SDL_SCANCODE_SPACE, false)) ++key_presses;
    if (ImGui::IsKeyReleased(SDL_SCANCODE_F12)) {
      seen.push_back(Seen{clicks, key_presses, ImGui::IsMouseDown(ImGuiMouseButton_Left),
                          ImGui::IsKeyDown(SDL_SCANCODE_SPACE)});
      ++marks;
    }
  });
  input.join();
  ASSERT_EQ(seen.size(), bursts.size());
  for (std::size_t b = 0; b < bursts.size(); ++b) {
    EXPECT_EQ(seen[b].clicks, bursts[b].clicks) << "after burst " << b;
    EXPECT_EQ(seen[b].key_presses, bursts[b].key_presses) << "after burst " << b;
    EXPECT_EQ(seen[b].button_down, bursts[b].button_down) << "after burst " << b;
    EXPECT_EQ(seen[b].key_down, bursts[b].key_down) << "after burst " << b;
  }
  EXPECT_EQ(clicks, bursts.back().clicks) << "in the frames after the last burst";
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, Presses,
    ::testing::Values(
        PressCase{"one_click", {{{kDown, kUp}, 1, 0, false, false}}},
        PressCase{"two_clicks", {{{kDown, kUp, kDown, kUp}, 2, 0, false, false}}},
        PressCase{"three_clicks", {{{kDown, kUp, kDown, kUp, kDown, kUp}, 3, 0, false, false}}},
        PressCase{"press_held_then_released", {{{kDown}, 0, 0, true, false}, {{kUp}, 1, 0, false, false}}},
        PressCase{"click_then_press_held",
                  {{{kDown, kUp, kDown}, 1, 0, true, false}, {{kUp}, 2, 0, false, false}}},
        PressCase{"release_and_press_of_a_held_button",
                  {{{kDown}, 0, 0, true, false}, {{kUp, kDown, kUp}, 2, 0, false, false}}},
        PressCase{"right_clicks_between", {{{kDown, kRightDown, kUp, kRightUp, kDown, kUp}, 2, 0, false, false}}},
        PressCase{"two_key_presses", {{{kSpaceDown, kSpaceUp, kSpaceDown, kSpaceUp}, 0, 2, false, false}}},
        PressCase{"three_key_presses",
                  {{{kSpaceDown, kSpaceUp, kSpaceDown, kSpaceUp, kSpaceDown, kSpaceUp}, 0, 3, false, false}}},
        PressCase{"key_held_then_released", {{{kSpaceDown}, 0, 1, false, true}, {{kSpaceUp}, 0, 1, false, false}}},
        PressCase{"keys_and_clicks_mixed",
                  {{{kDown, kSpaceDown, kUp, kSpaceUp, kDown, kSpaceDown, kUp, kSpaceUp}, 2, 2, false, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
