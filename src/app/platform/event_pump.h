#pragma once

#include <SDL.h>

#include <memory>

#include "app/platform/frame_scheduler.h"
#include "app/platform/repaint_gate.h"
#include "common/repaint.h"

namespace kw {

// The handle workers ask for repaints through: the request is noted in
// `gate`, and an SDL event wakes the loop unless a frame is on schedule by
// then anyway. Safe to call from any thread.
RepaintHandle sdl_repaint_handle(std::shared_ptr<RepaintGate> gate);

// Feeds the window's events to the toolkit and the scheduler, and sleeps
// while there is nothing to do. GUI thread only.
class EventPump {
 public:
  EventPump(SDL_Window* window, RepaintGate& gate, FrameScheduler& scheduler)
      : window_(window), gate_(gate), scheduler_(scheduler) {}

  // False once the window was closed.
  bool running() const { return running_; }

  // Sleeps until an event, unless a frame is due or a request noted in the
  // gate falls before the wake-up time.
  void wait_for_work();
  // Handles every event that is waiting.
  void pump();
  // Tells the scheduler by when the workers' requests want a frame.
  void take_requests();

 private:
  void handle(const SDL_Event& e);

  SDL_Window* window_;
  RepaintGate& gate_;
  FrameScheduler& scheduler_;
  bool running_ = true;
};

}  // namespace kw
