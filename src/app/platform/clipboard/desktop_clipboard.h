#pragma once

#include <memory>

#include "app/platform/clipboard/system_clipboard.h"

namespace kw {

// The clipboard of the display the window is on: on X11 our own layer on a
// connection of its own; otherwise (Wayland) SDL's. Call once SDL's video
// subsystem runs.
std::unique_ptr<SystemClipboard> make_desktop_clipboard();

}  // namespace kw
