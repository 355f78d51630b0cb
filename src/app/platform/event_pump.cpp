#include "app/platform/event_pump.h"

#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>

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

std::uint32_t button_bit(const SDL_Event& e) { return e.button.button < 32 ? 1u << e.button.button : 0u; }

bool valid_scancode(const SDL_Event& e) {
  return e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES;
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

bool InputBatch::undone_by(const SDL_Event& e) const {
  switch (e.type) {
    case SDL_KEYDOWN:
      return valid_scancode(e) && keys_up_.test(e.key.keysym.scancode);
    case SDL_KEYUP:
      return valid_scancode(e) && keys_down_.test(e.key.keysym.scancode);
    case SDL_MOUSEBUTTONDOWN: {
      // Released, but down in the last frame or in the one to come.
      const std::uint32_t bit = button_bit(e);
      return (buttons_held_ & bit) == 0 && ((buttons_shown_ | buttons_pressed_) & bit) != 0;
    }
    default:
      return false;
  }
}

void InputBatch::add(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN && valid_scancode(e)) keys_down_.set(e.key.keysym.scancode);
  if (e.type == SDL_KEYUP && valid_scancode(e)) keys_up_.set(e.key.keysym.scancode);
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    buttons_held_ |= button_bit(e);
    buttons_pressed_ |= button_bit(e);
  }
  if (e.type == SDL_MOUSEBUTTONUP) buttons_held_ &= ~button_bit(e);
}

bool InputBatch::shows_down(std::uint8_t button) const {
  const std::uint32_t bit = button < 32 ? 1u << button : 0u;
  return ((buttons_held_ | buttons_pressed_) & bit) != 0;
}

void InputBatch::clear() {
  keys_down_.reset();
  keys_up_.reset();
  buttons_shown_ = buttons_held_ | buttons_pressed_;
  buttons_pressed_ = 0;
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

void EventPump::take(const SDL_Event& e) {
  if (batch_.undone_by(e)) {
    held_ = e;
    return;
  }
  batch_.add(e);
  handle(e);
}

void EventPump::start_frame() {
  ImGui_ImplSDL2_NewFrame();
  // The backend takes a button as down when SDL's state has it down, also
  // for a press held back here: that frame would never show the release
  // between two clicks.
  ImGuiIO& io = ImGui::GetIO();
  io.MouseDown[0] = batch_.shows_down(SDL_BUTTON_LEFT);
  io.MouseDown[1] = batch_.shows_down(SDL_BUTTON_RIGHT);
  io.MouseDown[2] = batch_.shows_down(SDL_BUTTON_MIDDLE);
}

void EventPump::next_batch() {
  batch_.clear();
  if (!held_) return;
  SDL_Event e = *held_;
  held_.reset();
  take(e);
}

void EventPump::take_requests() {
  if (auto by = gate_.wake()) scheduler_.frame_wanted_by(*by);
}

void EventPump::wait_for_work() {
  take_requests();
  const Clock::time_point now = Clock::now();
  if (scheduler_.due(now)) return;
  if (held_ || scheduler_.frame_coming()) {
    // A frame comes at the display's pace anyway, and it handles whatever
    // arrives until then: no event needs to wake the thread before it (a
    // fast mouse would, at every motion). A held event's batch has asked
    // for that frame, and nothing more is taken in before it.
    int ms = scheduler_.wait_ms(now);
    SDL_Delay(static_cast<Uint32>(ms >= 0 ? ms : FrameScheduler::kFramePace.count()));
    return;
  }
  if (!gate_.sleep_until(scheduler_.wake_at())) return;
  SDL_Event e;
  int timeout = scheduler_.wait_ms(Clock::now());
  if (timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout)) take(e);
}

void EventPump::pump() {
  SDL_Event e;
  while (!held_ && SDL_PollEvent(&e)) take(e);
}

void EventPump::run(const std::function<void(Clock::time_point)>& draw) {
  while (running_) {
    wait_for_work();
    pump();
    if (!running_) break;
    take_requests();
    const Clock::time_point now = Clock::now();
    if (!scheduler_.due(now)) continue;
    start_frame();
    draw(now);
    next_batch();
  }
}

}  // namespace kw
