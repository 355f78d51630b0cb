#pragma once

#include <imgui.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "app/file_bytes.h"

namespace kw {

enum class FontFamily { Proportional, Monospace };

// Font bytes that outlive every atlas built from them.
struct FontBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// The window's fonts. ImGui 1.86 bakes glyphs per size, so the book bakes the
// sizes the window asks for and only the characters its texts use; a size or
// character seen for the first time is baked before the next frame. Font
// bytes are never copied or owned by the atlas: the same bytes serve every
// size, and they stay with the book for the life of the process.
class FontBook {
 public:
  FontBook(FontBytes proportional, FontBytes monospace);

  // Appends a fallback face (face 0 of a collection) to both families, after
  // the built-in faces, so it supplies only characters they lack. It joins
  // the atlas once a text asks for characters outside the base set.
  void add_fallback(std::unique_ptr<const FileBytes> bytes);
  bool has_fallback() const { return fallback_ != nullptr; }

  // The font of `family` at `size` points, valid until the next rebuild. A
  // size not baked yet is baked before the next frame; until then the
  // nearest baked size of the family serves.
  ImFont* get(FontFamily family, float size);

  // Asks for every character of `text` that is not baked yet.
  void note_text(std::string_view utf8);

  bool needs_rebuild() const { return dirty_; }

  // Rebuilds `atlas` if sizes or characters were asked for since the last
  // build (or it was never built). Every ImFont* handed out before is invalid
  // afterwards; the caller uploads the atlas texture again. Returns true when
  // the atlas was rebuilt.
  bool rebuild_if_needed(ImFontAtlas& atlas);

  // Whether `c` is in the baked character set (the fonts may still lack it).
  bool is_baked(ImWchar c) const { return baked_[c]; }

 private:
  using Key = std::pair<FontFamily, int>;  // size in hundredths of a point
  static Key key_for(FontFamily family, float size);
  bool build(ImFontAtlas& atlas, bool with_fallback);
  std::vector<ImWchar> glyph_ranges() const;

  FontBytes proportional_;
  FontBytes monospace_;
  std::unique_ptr<const FileBytes> fallback_;
  std::map<Key, ImFont*> fonts_;  // baked or wanted; nullptr until baked
  std::vector<bool> wanted_;      // per BMP code point
  std::vector<bool> baked_;
  std::vector<ImWchar> ranges_;   // must outlive the atlas build
  bool beyond_base_ = false;  // a character outside the base set is wanted
  bool dirty_ = true;
};

// Text sizes the window uses, baked from the first frame on.
inline constexpr float kSmallTextSize = 9.0f;
inline constexpr float kBodyTextSize = 12.5f;
inline constexpr float kButtonTextSize = 12.5f;
inline constexpr float kHeadingTextSize = 18.0f;
inline constexpr float kMonospaceTextSize = 12.0f;

}  // namespace kw
