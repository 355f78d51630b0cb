#include "app/window_runner.h"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <malloc.h>

#include "app/draw_data_hash.h"
#include "app/embedded_assets.h"
#include "app/font_book.h"
#include "app/font_texture.h"
#include "app/gl_texture_registry.h"
#include "app/sdl_clipboard.h"

namespace kw {

namespace {

using Clock = std::chrono::steady_clock;

// Frames drawn after input, so that a press and release that arrive
// together still make a click, and hovers settle.
constexpr int kFramesAfterInput = 3;

struct GlAttempt {
  int major, minor, profile;
  const char* glsl;
};
constexpr GlAttempt kGlAttempts[] = {
    {3, 3, SDL_GL_CONTEXT_PROFILE_CORE, "#version 330 core"},
    {3, 0, 0, "#version 130"},
};

std::string sdl_error(const char* what) {
  std::string text = what;
  const char* detail = SDL_GetError();
  if (detail != nullptr && *detail != '\0') text += std::string(": ") + detail;
  return text;
}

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

// A window that ImGui hides for a frame while it measures it needs one more.
bool imgui_wants_another_frame() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (ImGuiWindow* window : g.Windows) {
    if (window->Active && (window->HiddenFramesCanSkipItems > 0 || window->HiddenFramesCannotSkipItems > 0)) {
      return true;
    }
  }
  return false;
}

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

void set_icon(SDL_Window* window, const std::optional<RgbaImage>& icon) {
  if (!icon) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(icon->pixels.data()), icon->width, icon->height, 32, icon->width * 4,
      SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

std::optional<std::string> run_native_window(const std::string& app_name, const WindowOptions& options,
                                             CreateApp create_app) {
  // SDL 2.26 takes the X11 class and the Wayland app id only from these.
  setenv("SDL_VIDEO_X11_WMCLASS", options.app_id.c_str(), 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.app_id.c_str(), 1);
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return sdl_error("cannot open the display");
  if (!on_a_display()) {
    SDL_Quit();
    return "no display available (neither X11 nor Wayland)";
  }

  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  const char* glsl = nullptr;
  std::string failure;
  for (const GlAttempt& attempt : kGlAttempts) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window = SDL_CreateWindow(app_name.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              options.width, options.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
      failure = sdl_error("cannot create the window");
      continue;
    }
    context = SDL_GL_CreateContext(window);
    if (context != nullptr) {
      glsl = attempt.glsl;
      break;
    }
    failure = sdl_error("no usable OpenGL context");
    SDL_DestroyWindow(window);
    window = nullptr;
  }
  if (context == nullptr) {
    SDL_Quit();
    return failure;
  }
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(1);
  set_icon(window, options.icon);

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is kept between runs
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // buttons can be reached and pressed from the keyboard
  ImGui_ImplSDL2_InitForOpenGL(window, context);
  ImGui_ImplOpenGL3_Init(glsl);

  const Uint32 repaint_event = SDL_RegisterEvents(1);
  FontBook fonts(FontBytes{kw_font_proportional, kw_font_proportional_size},
                 FontBytes{kw_font_monospace, kw_font_monospace_size}, FontBytes{kw_font_emoji, kw_font_emoji_size});
  FontTexture font_texture(fonts);
  GlTextureRegistry textures;
  SdlClipboard clipboard;
  GuiContext gui;
  gui.fonts = &fonts;
  gui.textures = &textures;
  gui.clipboard = &clipboard;
  gui.repaint = RepaintHandle([repaint_event](std::chrono::milliseconds within) {
    SDL_Event e{};
    e.type = repaint_event;
    e.user.code = static_cast<Sint32>(std::clamp<long long>(within.count(), 0, 1 << 30));
    SDL_PushEvent(&e);  // thread-safe; a full queue drops it, and the 2 s frame follows anyway
  });

  std::unique_ptr<WindowApp> app = create_app(gui);
  // The first atlas is built before the renderer makes its font texture.
  fonts.rebuild_if_needed(*io.Fonts);

  bool draw_now = true;
  bool exposed = true;
  int extra_frames = 0;
  std::optional<Clock::time_point> deadline;
  std::optional<std::uint64_t> shown;
  bool running = true;
  bool trim_after_first_frame = false;

  const auto handle = [&](const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_QUIT) running = false;
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == SDL_GetWindowID(window)) running = false;
      exposed = true;
      draw_now = true;
    }
    if (is_input(e)) extra_frames = kFramesAfterInput;
    if (e.type == repaint_event) {
      if (e.user.code <= 0) {
        draw_now = true;
      } else {
        auto at = Clock::now() + std::chrono::milliseconds(e.user.code);
        if (!deadline || at < *deadline) deadline = at;
      }
    }
  };

  while (running) {
    bool due = draw_now || extra_frames > 0 || (deadline && Clock::now() >= *deadline);
    if (!due) {
      int timeout = -1;
      if (deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        timeout = static_cast<int>(std::clamp<long long>(left + 1, 0, 1 << 30));
      }
      SDL_Event e;
      if (timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout)) handle(e);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if (!running) break;
    due = draw_now || extra_frames > 0 || (deadline && Clock::now() >= *deadline);
    if (!due) continue;

    if (trim_after_first_frame) {
      // Start-up (font building, shader compiling) leaves freed memory behind.
      malloc_trim(0);
      trim_after_first_frame = false;
    }
    draw_now = false;
    if (extra_frames > 0) --extra_frames;
    deadline.reset();
    gui.next_frame_by.reset();
    gui.clipboard_output.reset();

    font_texture.update(fonts, *io.Fonts);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    app->update(gui);
    ImGui::Render();

    if (gui.clipboard_output && !gui.clipboard_output->empty()) SDL_SetClipboardText(gui.clipboard_output->c_str());
    if (gui.next_frame_by) deadline = deadline ? std::min(*deadline, *gui.next_frame_by) : *gui.next_frame_by;
    if (fonts.needs_rebuild() || imgui_wants_another_frame()) {
      // This frame lacks glyphs or sizes, or ImGui is still measuring: draw
      // the next one at once and show that instead.
      draw_now = true;
      if (fonts.needs_rebuild()) continue;
    }

    ImDrawData* data = ImGui::GetDrawData();
    std::uint64_t digest = draw_data_hash(*data);
    if (!exposed && shown && *shown == digest) continue;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 180 / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    SDL_GL_SwapWindow(window);
    if (!shown) trim_after_first_frame = true;
    shown = digest;
    exposed = false;
  }

  // Textures go while the context is current; the workers keep their cells.
  app.reset();
  return std::nullopt;
}

}  // namespace kw
