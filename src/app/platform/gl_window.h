#pragma once

#include <SDL.h>

#include <string>

#include "app/platform/window_runner.h"

namespace kw {

// The native window with its current OpenGL context, or why there is none.
struct GlWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  const char* glsl = nullptr;  // the shader version the context takes
  std::string failure;         // set when there is no context
};

// Opens the window titled `app_name` with an OpenGL 3.3 core context, or
// failing that a 3.0 one; makes it current with vsync and sets the icon.
// Call once SDL's video subsystem runs.
GlWindow open_gl_window(const std::string& app_name, const WindowOptions& options);

}  // namespace kw
