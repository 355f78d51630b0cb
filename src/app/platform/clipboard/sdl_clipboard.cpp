/*
 * Reads and writes text through SDL, counting an uninitialised video subsystem as an unreachable
 * clipboard.
 */
#include "app/platform/clipboard/sdl_clipboard.h"

#include <SDL.h>

namespace kw {

std::optional<std::string> SdlClipboard::read_text() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::nullopt;
  // Copied so SDL's buffer can be released with SDL_free before returning.
  std::string copy(text);
  SDL_free(text);
  return copy;
}

bool SdlClipboard::write_text(const std::string& text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace kw
