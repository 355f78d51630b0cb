#include "app/platform/window_runner.h"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>

#include "app/platform/clipboard/desktop_clipboard.h"
#include "app/platform/draw_data_hash.h"
#include "app/platform/embedded_assets.h"
#include "app/platform/event_pump.h"
#include "app/platform/fonts/font_book.h"
#include "app/platform/fonts/font_texture.h"
#include "app/platform/frame_scheduler.h"
#include "app/platform/gl_texture_registry.h"
#include "app/platform/gl_window.h"
#include "app/platform/layout_watch.h"
#include "app/platform/repaint_gate.h"
#include "app/platform/sdl_video.h"

namespace kw {

namespace {

using Clock = std::chrono::steady_clock;

// The toolkit on the window's context, with nothing kept between runs.
ImGuiIO& start_imgui(const GlWindow& gl) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is kept between runs
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // buttons can be reached and pressed from the keyboard
  ImGui_ImplSDL2_InitForOpenGL(gl.window, gl.context);
  ImGui_ImplOpenGL3_Init(gl.glsl);
  return io;
}

// What the frames draw with, made in this order and unmade in reverse.
struct WindowParts {
  explicit WindowParts(ImGuiIO& imgui_io) : io(imgui_io) {
    gui.fonts = &fonts;
    gui.textures = &textures;
    gui.clipboard = clipboard.get();
    gui.repaint = sdl_repaint_handle(gate);
  }

  ImGuiIO& io;
  FontBook fonts{FontBytes{kw_font_proportional, kw_font_proportional_size},
                 FontBytes{kw_font_monospace, kw_font_monospace_size},
                 FontBytes{kw_font_emoji, kw_font_emoji_size}};
  FontTexture font_texture{fonts};
  std::shared_ptr<RepaintGate> gate = std::make_shared<RepaintGate>();
  GlTextureRegistry textures;
  std::unique_ptr<SystemClipboard> clipboard = make_desktop_clipboard();
  GuiContext gui;
};

// What one frame leaves for the next.
struct FrameState {
  FrameScheduler scheduler;
  LayoutWatch layout;
  std::optional<std::uint64_t> shown;  // the digest of the picture on screen
  bool trim_after_first_frame = false;
  const char* glyph_tables_file = std::getenv("KW_GLYPH_TABLES_FILE");  // the benchmark's
  std::size_t glyph_tables_reported = 0;
};

// Start-up (font building, shader compiling) leaves freed memory behind;
// it goes back once the first frame is on screen.
void trim_start_up_memory(FrameState& state) {
  if (!state.trim_after_first_frame) return;
  malloc_trim(0);
  state.trim_after_first_frame = false;
}

// The benchmark's view of the fonts' glyph tables: their entries and the
// baked glyphs among them, written to the file KW_GLYPH_TABLES_FILE names
// (if set) whenever the entries change.
void report_glyph_tables(const FontBook& fonts, FrameState& state) {
  if (state.glyph_tables_file == nullptr) return;
  const std::size_t entries = fonts.glyph_table_entries();
  if (entries == state.glyph_tables_reported) return;
  state.glyph_tables_reported = entries;
  std::ofstream(state.glyph_tables_file, std::ios::trunc) << entries << ' ' << fonts.baked_glyphs() << '\n';
}

// Brings the font texture up to date with the book before the renderer's
// frame, which would otherwise make the texture from an atlas not yet built.
// Glyphs that found no room are tried again after this frame: the next one
// is asked for, as what this frame no longer draws leaves room.
void upload_font_atlas(WindowParts& parts, FrameState& state) {
  parts.font_texture.update(parts.fonts, *parts.io.Fonts);
  if (parts.fonts.wants_retry()) parts.gui.request_repaint_within(std::chrono::milliseconds(0));
  report_glyph_tables(parts.fonts, state);
  ImGui_ImplOpenGL3_NewFrame();
}

// Puts the frame's clipboard output, unless empty, on the system clipboard.
void put_clipboard_output(WindowParts& parts) {
  const auto& output = parts.gui.clipboard_output;
  if (output && !output->empty()) parts.clipboard->write_text(*output);
}

// Shows the rendered frame, unless it draws what is on screen already and
// the scheduler does not ask for it.
void show_if_changed(SDL_Window* window, const FontBook& fonts, FrameState& state) {
  ImDrawData* data = ImGui::GetDrawData();
  std::uint64_t digest = draw_data_hash(*data, fonts.glyph_generation());
  if (!state.scheduler.must_show() && state.shown && *state.shown == digest) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  glViewport(0, 0, w, h);
  glClearColor(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 180 / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(data);
  SDL_GL_SwapWindow(window);
  if (!state.shown) state.trim_after_first_frame = true;
  state.shown = digest;
  state.scheduler.shown();
}

// Runs one frame of `app`; shows it unless it draws what is on screen already.
void draw_frame(SDL_Window* window, WindowParts& parts, FrameState& state, WindowApp& app, Clock::time_point start) {
  trim_start_up_memory(state);
  state.scheduler.start_frame(start);
  parts.gui.next_frame_by.reset();
  parts.gui.clipboard_output.reset();

  upload_font_atlas(parts, state);
  ImGui::NewFrame();  // the event pump has started the SDL backend's frame
  app.update(parts.gui);
  ImGui::Render();

  put_clipboard_output(parts);
  // A frame that lacks glyphs or sizes is drawn again at once, and that one shown.
  const bool incomplete = parts.fonts.needs_rebuild();
  state.scheduler.end_frame(
      {parts.gui.next_frame_by, incomplete, state.layout.moved(*ImGui::GetCurrentContext())});
  if (!incomplete) show_if_changed(window, parts.fonts, state);
}

}  // namespace

std::optional<std::string> run_native_window(const std::string& app_name, const WindowOptions& options,
                                             CreateApp create_app) {
  if (auto failure = start_sdl_video(options.app_id)) return failure;
  GlWindow gl = open_gl_window(app_name, options);
  if (gl.context == nullptr) {
    SDL_Quit();
    return gl.failure;
  }
  WindowParts parts(start_imgui(gl));
  std::unique_ptr<WindowApp> app = create_app(parts.gui);
  FrameState state;
  EventPump events(gl.window, *parts.gate, state.scheduler);

  events.run([&](Clock::time_point start) { draw_frame(gl.window, parts, state, *app, start); });

  // Textures go while the context is current; the workers keep their cells.
  app.reset();
  return std::nullopt;
}

}  // namespace kw
