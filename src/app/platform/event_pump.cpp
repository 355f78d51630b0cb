#include "app/platform/event_pump.h"

#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>

namespace kw {
namespace {

using Clock = std::chrono::steady_clock;

bool is_input(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
      return true;
    default:
      return false;
  }
}

}  // namespace

RepaintHandle sdl_repaint_handle(std::shared_ptr<RepaintGate> gate) {
  const Uint32 repaint_event = SDL_RegisterEvents(1);
  return RepaintHandle([gate, repaint_event](std::chrono::milliseconds within) {
    auto delay = std::chrono::milliseconds(std::clamp<long long>(within.count(), 0, 1 << 30));
    if (!gate->request(Clock::now() + delay)) return;  // on schedule anyway
    SDL_Event e{};
    e.type = repaint_event;
    SDL_PushEvent(&e);  // thread-safe; a full queue drops it, and the 2 s frame follows anyway
  });
}

void EventPump::handle(const SDL_Event& e) {
  ImGui_ImplSDL2_ProcessEvent(&e);
  if (e.type == SDL_QUIT) running_ = false;
  if (e.type == SDL_WINDOWEVENT) {
    if (e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == SDL_GetWindowID(window_)) running_ = false;
    scheduler_.exposed();
  }
  if (is_input(e)) scheduler_.input();
  // A repaint event only wakes the loop; what was asked for is in the gate.
}

void EventPump::take_requests() {
  if (auto by = gate_.wake()) scheduler_.frame_wanted_by(*by);
}

void EventPump::wait_for_work() {
  take_requests();
  if (scheduler_.due(Clock::now()) || !gate_.sleep_until(scheduler_.wake_at())) return;
  SDL_Event e;
  int timeout = scheduler_.wait_ms(Clock::now());
  if (timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout)) handle(e);
}

void EventPump::pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

}  // namespace kw
