#include "app/platform/clipboard/desktop_clipboard.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "app/platform/clipboard/sdl_clipboard.h"
#include "app/platform/clipboard/x11_clipboard.h"

namespace kw {

// Chooses X11Clipboard on DISPLAY when SDL uses the x11 video driver and DISPLAY is set; otherwise
// SdlClipboard.
std::unique_ptr<SystemClipboard> make_desktop_clipboard() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* display = std::getenv("DISPLAY");
  // A null driver name means no video driver runs, which also ends in SdlClipboard.
  if (driver != nullptr && std::string(driver) == "x11" && display != nullptr) {
    return std::make_unique<X11Clipboard>(display);
  }
  return std::make_unique<SdlClipboard>();
}

}  // namespace kw
