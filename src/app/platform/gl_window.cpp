/*
 * Opens the SDL window and its OpenGL context by trying each context version in turn until one is
 * created. It then makes the context current, turns on vsync and sets the icon. On failure the
 * returned GlWindow holds no window and the last error.
 */
#include "app/platform/gl_window.h"

#include <cstdint>

#include "app/platform/sdl_video.h"

namespace kw {
namespace {

struct GlAttempt {
  int major, minor, profile;
  const char* glsl;
};
// Tried in this order. Profile 0 requests no particular profile.
constexpr GlAttempt kGlAttempts[] = {
    {3, 3, SDL_GL_CONTEXT_PROFILE_CORE, "#version 330 core"},
    {3, 0, 0, "#version 130"},
};

void set_icon(SDL_Window* window, const std::optional<RgbaImage>& icon) {
  if (!icon) return;
  // The surface wraps the icon's pixels with a pitch of width * 4 bytes. It is freed once the icon
  // has been set.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(icon->pixels.data()), icon->width, icon->height, 32, icon->width * 4,
      SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

GlWindow open_gl_window(const std::string& app_name, const WindowOptions& options) {
  GlWindow gl;
  for (const GlAttempt& attempt : kGlAttempts) {
    // Resetting first keeps one attempt's attributes from carrying over into the next.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    gl.window = SDL_CreateWindow(app_name.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 options.width, options.height,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // Each failed attempt overwrites failure, so only the last error remains.
    if (gl.window == nullptr) {
      gl.failure = sdl_error("cannot create the window");
      continue;
    }
    gl.context = SDL_GL_CreateContext(gl.window);
    if (gl.context != nullptr) {
      gl.glsl = attempt.glsl;
      break;
    }
    gl.failure = sdl_error("no usable OpenGL context");
    // SDL reads GL attributes when it creates the window, so the next attempt needs a new window.
    SDL_DestroyWindow(gl.window);
    gl.window = nullptr;
  }
  if (gl.context == nullptr) return gl;
  // A context exists, so errors from earlier attempts no longer apply.
  gl.failure.clear();
  SDL_GL_MakeCurrent(gl.window, gl.context);
  // An interval of 1 waits for vsync on each swap.
  SDL_GL_SetSwapInterval(1);
  set_icon(gl.window, options.icon);
  return gl;
}

}  // namespace kw
