#pragma once

#include <imgui.h>

#include <functional>
#include <memory>

#include "app/gui_context.h"
#include "app/platform/fonts/font_book.h"
#include "app/widgets/widget_trace.h"
#include "support/recording_textures.h"

namespace kw::test {

// An ImGui context with the window's fonts and colours and no display or
// OpenGL: frames run, widgets lay out and record what they drew, and the
// mouse can be moved and clicked. One per test; not thread-safe.
class HeadlessUi {
 public:
  explicit HeadlessUi(ImVec2 display_size = ImVec2(880.0f, 960.0f));
  ~HeadlessUi();
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  GuiContext& gui() { return gui_; }
  FontBook& fonts() { return *fonts_; }
  RecordingTextures& textures() { return textures_; }
  // What the atlas took in before the last frame.
  const AtlasChange& last_change() const { return last_change_; }
  // What the last frame drew.
  const WidgetTrace& trace() const { return trace_; }

  // Runs one frame around `body` (fonts are rebuilt first when asked for).
  void frame(const std::function<void()>& body);
  // Runs frames until a frame leaves the fonts complete (at most a few).
  void settle(const std::function<void()>& body);

  void set_mouse(ImVec2 pos, bool down);
  // Moves to `pos`, presses, releases: three frames of `body`; a button
  // under `pos` reports its click in the last one.
  void click(ImVec2 pos, const std::function<void()>& body);

 private:
  ImGuiContext* context_;
  std::unique_ptr<FontBook> fonts_;
  RecordingTextures textures_;
  WidgetTrace trace_;
  AtlasChange last_change_;
  GuiContext gui_;
};

// The centre of a traced item.
inline ImVec2 centre(const TraceItem& item) {
  return ImVec2((item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2);
}

}  // namespace kw::test
