#pragma once

#include <optional>
#include <string>

namespace kw {

// `what`, then SDL's own last error when it has one.
std::string sdl_error(const char* what);

// Starts SDL's video and event subsystems on X11 or Wayland, the window
// tagged with `app_id`. Nothing when a display is open, or why there is none
// (SDL is shut down again then).
std::optional<std::string> start_sdl_video(const std::string& app_id);

}  // namespace kw
