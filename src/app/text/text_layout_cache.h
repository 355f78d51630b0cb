#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/platform/fonts/font_book.h"
#include "app/text/text_layout.h"

namespace kw {

// The layouts of the long texts the window draws, kept from frame to frame:
// a text is laid out once per font, size, wrap width and glyph generation,
// and a frame only finds it again (a sampled hash, then one comparison of
// the bytes). Texts and layouts that a frame did not use are dropped at the
// start of the next, so the cache holds what the window shows and no more.
class TextLayoutCache {
 public:
  // A text's layout, with offsets in bytes of the text itself.
  struct Entry {
    const ImFont* font = nullptr;  // the font measured with
    TextLayout layout;
  };

  // The layout of `text` in `family` at `size` points, wrapped at
  // `wrap_width` when above 0, with the font book's fonts (or ImGui's
  // current font without one). Valid until the next call.
  const Entry& get(FontBook* fonts, std::string_view text, FontFamily family, float size, float wrap_width);

  std::size_t text_count() const { return texts_.size(); }
  std::size_t layout_count() const;
  // How many layouts were computed so far.
  std::uint64_t layouts_made() const { return made_; }

 private:
  struct Layout {
    FontFamily family;
    float size;
    float wrap;
    std::uint64_t generation;
    int used;
    Entry entry;
  };
  struct Text {
    std::string bytes;
    int used = 0;
    std::vector<Layout> layouts;
  };

  void drop_unused(int frame);

  std::unordered_multimap<std::uint64_t, Text> texts_;  // by sampled hash
  int swept_ = -1;                                      // the frame last swept in
  std::uint64_t made_ = 0;
};

// A hash of the text's length and of a bounded sample of its bytes: the
// same for equal texts, cheap for long ones.
std::uint64_t sampled_hash(std::string_view text);

}  // namespace kw
