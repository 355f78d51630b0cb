#include "app/platform/sdl_video.h"

#include <SDL.h>

#include <cstdlib>

namespace kw {
namespace {

// Without X11 or Wayland, SDL falls back to drawing off screen, where no one
// would see the window; that counts as no display unless asked for.
bool on_a_display() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  std::string name(driver);
  if (name != "offscreen" && name != "dummy") return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked != nullptr && name == asked;
}

// Probing Wayland without XDG_RUNTIME_DIR makes libwayland print its own
// complaint; with neither that nor WAYLAND_DISPLAY there is no Wayland session
// to find, so only X11 is tried, then the off-screen fallback that counts as
// no display. A driver the user chose stays.
void skip_wayland_without_a_session() {
  if (std::getenv("SDL_VIDEODRIVER") || std::getenv("WAYLAND_DISPLAY") || std::getenv("XDG_RUNTIME_DIR")) return;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,offscreen");
}

}  // namespace

std::string sdl_error(const char* what) {
  std::string text = what;
  const char* detail = SDL_GetError();
  if (detail != nullptr && *detail != '\0') text += std::string(": ") + detail;
  return text;
}

std::optional<std::string> start_sdl_video(const std::string& app_id) {
  // SDL 2.26 takes the X11 class and the Wayland app id only from these.
  setenv("SDL_VIDEO_X11_WMCLASS", app_id.c_str(), 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", app_id.c_str(), 1);
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  skip_wayland_without_a_session();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return sdl_error("cannot open the display");
  if (!on_a_display()) {
    SDL_Quit();
    return "no display available (neither X11 nor Wayland)";
  }
  return std::nullopt;
}

}  // namespace kw
