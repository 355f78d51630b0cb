#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/text/composed_text_cache.h"
#include "app/text/text_layout_cache.h"
#include "common/repaint.h"

namespace kw {

class FontBook;
class SystemClipboard;
class TextureRegistry;
struct WidgetTrace;

// What the window's code gets from the runner: the toolkit's shared pieces.
// Only `repaint` may be handed to other threads; the rest is GUI-thread only.
struct GuiContext {
  RepaintHandle repaint;
  FontBook* fonts = nullptr;
  TextureRegistry* textures = nullptr;
  WidgetTrace* trace = nullptr;  // tests record what the widgets drew
  SystemClipboard* clipboard = nullptr;  // the desktop's clipboard; none: unreachable

  // The frame's clipboard output: the runner puts it on the system clipboard
  // when the frame ends, unless it is empty.
  std::optional<std::string> clipboard_output;

  // When the next frame must run at the latest; the runner resets it before
  // each frame.
  std::optional<std::chrono::steady_clock::time_point> next_frame_by;

  // The layouts of long texts, kept between frames (GUI thread only).
  TextLayoutCache text_layouts;
  // Lines the cards put together from hub fields, kept between frames.
  ComposedTextCache composed_texts;

  void request_frame_by(std::chrono::steady_clock::time_point at) {
    if (!next_frame_by || at < *next_frame_by) next_frame_by = at;
  }
  void request_repaint_within(std::chrono::milliseconds delay) {
    request_frame_by(std::chrono::steady_clock::now() + delay);
  }
};

}  // namespace kw
