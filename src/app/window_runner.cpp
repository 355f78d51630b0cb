#include "app/window_runner.h"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <memory>

#include "app/draw_data_hash.h"
#include "app/embedded_assets.h"
#include "app/font_book.h"
#include "app/font_texture.h"
#include "app/frame_scheduler.h"
#include "app/gl_texture_registry.h"
#include "app/desktop_clipboard.h"
#include "app/layout_watch.h"
#include "app/repaint_gate.h"

namespace kw {

namespace {

using Clock = std::chrono::steady_clock;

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

void set_icon(SDL_Window* window, const std::optional<RgbaImage>& icon) {
  if (!icon) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(icon->pixels.data()), icon->width, icon->height, 32, icon->width * 4,
      SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

// Brings the font texture up to date with the book before the renderer's
// frame, which would otherwise make the texture from an atlas not yet built.
void upload_font_atlas(FontTexture& texture, FontBook& fonts, ImGuiIO& io) {
  texture.update(fonts, *io.Fonts);
  ImGui_ImplOpenGL3_NewFrame();
}

}  // namespace

std::optional<std::string> run_native_window(const std::string& app_name, const WindowOptions& options,
                                             CreateApp create_app) {
  // SDL 2.26 takes the X11 class and the Wayland app id only from these.
  setenv("SDL_VIDEO_X11_WMCLASS", options.app_id.c_str(), 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.app_id.c_str(), 1);
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  skip_wayland_without_a_session();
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
  auto gate = std::make_shared<RepaintGate>();
  GlTextureRegistry textures;
  std::unique_ptr<SystemClipboard> clipboard = make_desktop_clipboard();
  GuiContext gui;
  gui.fonts = &fonts;
  gui.textures = &textures;
  gui.clipboard = clipboard.get();
  gui.repaint = RepaintHandle([gate, repaint_event](std::chrono::milliseconds within) {
    auto delay = std::chrono::milliseconds(std::clamp<long long>(within.count(), 0, 1 << 30));
    if (!gate->request(Clock::now() + delay)) return;  // on schedule anyway
    SDL_Event e{};
    e.type = repaint_event;
    SDL_PushEvent(&e);  // thread-safe; a full queue drops it, and the 2 s frame follows anyway
  });

  std::unique_ptr<WindowApp> app = create_app(gui);

  FrameScheduler scheduler;
  LayoutWatch layout;
  std::optional<std::uint64_t> shown;
  bool running = true;
  bool trim_after_first_frame = false;

  const auto handle = [&](const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_QUIT) running = false;
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == SDL_GetWindowID(window)) running = false;
      scheduler.exposed();
    }
    if (is_input(e)) scheduler.input();
    // A repaint event only wakes the loop; what was asked for is in the gate.
  };
  const auto take_requests = [&] {
    if (auto by = gate->wake()) scheduler.frame_wanted_by(*by);
  };
  // Sleeps until an event, unless a frame is due or a request noted in the
  // gate falls before the wake-up time.
  const auto wait_for_work = [&] {
    take_requests();
    if (scheduler.due(Clock::now()) || !gate->sleep_until(scheduler.wake_at())) return;
    SDL_Event e;
    int timeout = scheduler.wait_ms(Clock::now());
    if (timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout)) handle(e);
  };
  // Runs one frame; shows it unless it draws what is on screen already.
  const auto draw_frame = [&] {
    if (trim_after_first_frame) {
      // Start-up (font building, shader compiling) leaves freed memory behind.
      malloc_trim(0);
      trim_after_first_frame = false;
    }
    scheduler.start_frame();
    gui.next_frame_by.reset();
    gui.clipboard_output.reset();

    upload_font_atlas(font_texture, fonts, io);
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    app->update(gui);
    ImGui::Render();

    if (gui.clipboard_output && !gui.clipboard_output->empty()) clipboard->write_text(*gui.clipboard_output);
    // A frame that lacks glyphs or sizes is drawn again at once, and that one shown.
    const bool incomplete = fonts.needs_rebuild();
    scheduler.end_frame({gui.next_frame_by, incomplete, layout.moved(*ImGui::GetCurrentContext())});
    if (incomplete) return;

    ImDrawData* data = ImGui::GetDrawData();
    std::uint64_t digest = draw_data_hash(*data);
    if (!scheduler.must_show() && shown && *shown == digest) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 180 / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    SDL_GL_SwapWindow(window);
    if (!shown) trim_after_first_frame = true;
    shown = digest;
    scheduler.shown();
  };

  while (running) {
    wait_for_work();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if (!running) break;
    take_requests();
    if (scheduler.due(Clock::now())) draw_frame();
  }

  // Textures go while the context is current; the workers keep their cells.
  app.reset();
  return std::nullopt;
}

}  // namespace kw
