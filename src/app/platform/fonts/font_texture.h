#pragma once

#include <imgui.h>

#include "app/platform/fonts/font_book.h"

namespace kw {

// The font atlas on the GPU, through ImGui's OpenGL 3 renderer. Made once the
// renderer is initialised, with the GL context current; hands the largest
// texture side GL takes to the book.
class FontTexture {
 public:
  explicit FontTexture(FontBook& fonts);

  // Before each frame: brings the texture up to date with the book. A
  // rebuilt atlas is uploaded whole (and its pixels freed); new glyphs are
  // written into their cells only.
  void update(FontBook& fonts, ImFontAtlas& atlas);

 private:
  bool renderer_ready_ = false;
};

}  // namespace kw
