#pragma once

#include <SDL.h>

#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/platform/frame_scheduler.h"
#include "app/platform/repaint_gate.h"
#include "common/repaint.h"

namespace kw {

// The handle workers ask for repaints through: the request is noted in
// `gate`, and an SDL event wakes the loop unless a frame is on schedule by
// then anyway. Safe to call from any thread.
RepaintHandle sdl_repaint_handle(std::shared_ptr<RepaintGate> gate);

// The keys and mouse buttons that the events since the last frame pressed
// or released. The toolkit keeps one state per key for a frame, so a key
// released after its press (or pressed again after its release) within one
// frame would be lost. A mouse button's press shows in the next frame even
// when its release came too; a press after it waits until a frame has shown
// the button up, or two clicks would make one.
class InputBatch {
 public:
  // Whether `e` would undo what an earlier event of the batch did.
  bool undone_by(const SDL_Event& e) const;
  void add(const SDL_Event& e);
  // Whether the frame to come shows `button` (SDL's number) down: pressed in
  // the batch, or held since an earlier one.
  bool shows_down(std::uint8_t button) const;
  // A frame has shown the batch: the next one starts.
  void clear();

 private:
  std::bitset<SDL_NUM_SCANCODES> keys_down_, keys_up_;
  std::uint32_t buttons_held_ = 0;     // as the events taken so far leave them
  std::uint32_t buttons_pressed_ = 0;  // in this batch
  std::uint32_t buttons_shown_ = 0;    // down in the last frame
};

// Feeds the window's events to the toolkit and the scheduler, draws the
// frames the scheduler asks for, and sleeps while there is nothing to do.
// Every event waiting when a frame starts is handled before it, except one
// that would undo an earlier event's key or button: that one, and what
// follows it, waits for a later frame. Each frame starts with the SDL
// backend's new frame, the mouse buttons set from the events handled, not
// from SDL's state (which is already at the events still waiting).
// GUI thread only.
class EventPump {
 public:
  using Clock = std::chrono::steady_clock;

  EventPump(SDL_Window* window, RepaintGate& gate, FrameScheduler& scheduler)
      : window_(window), gate_(gate), scheduler_(scheduler) {}

  // Until the window is closed: `draw(start)` for each frame the scheduler
  // asks for, with the time the frame starts at.
  void run(const std::function<void(Clock::time_point)>& draw);

  // False once the window was closed.
  bool running() const { return running_; }

 private:
  // Sleeps until an event, unless a frame is due or a request noted in the
  // gate falls before the wake-up time.
  void wait_for_work();
  // Takes in every event that is waiting.
  void pump();
  // Tells the scheduler by when the workers' requests want a frame.
  void take_requests();
  void take(const SDL_Event& e);
  void handle(const SDL_Event& e);
  // The toolkit's input for the frame about to be drawn.
  void start_frame();
  // A frame has been drawn: the next batch starts, with the event held back.
  void next_batch();

  SDL_Window* window_;
  RepaintGate& gate_;
  FrameScheduler& scheduler_;
  InputBatch batch_;
  std::optional<SDL_Event> held_;
  bool running_ = true;
};

}  // namespace kw
