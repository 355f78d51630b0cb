#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/platform/fonts/font_family.h"
#include "app/platform/fonts/glyph_rasteriser.h"

namespace kw {

// The faces a glyph of the cache is drawn from, in the order they are asked:
// the family's built-in text faces, the built-in emoji face, then the CJK
// fallback. Remembers the characters no face has, so they are looked up once.
class GlyphFaces {
 public:
  GlyphFaces(FontBytes proportional, FontBytes monospace, FontBytes emoji);
  ~GlyphFaces();
  GlyphFaces(const GlyphFaces&) = delete;
  GlyphFaces& operator=(const GlyphFaces&) = delete;

  // Appends a fallback face (face 0 of a collection): characters found in no
  // face so far may be in it.
  void add_fallback(FontBytes bytes);

  // Whether some face of `family` has `cp`.
  bool has(FontFamily family, char32_t cp);
  // Whether `cp` was looked up before and no face of `family` has it.
  bool known_absent(FontFamily family, char32_t cp) const;

  // `cp` drawn from the first face of `family` that has it, for a font of
  // `size` pixels whose ascent is `ascent`; nothing when no face draws it.
  std::optional<GlyphBitmap> render(FontFamily family, char32_t cp, float size, float ascent);

 private:
  struct Source {
    int id = -1;  // in the rasteriser
    bool fallback = false;
  };
  void ensure_rasteriser();
  std::vector<Source> sources(FontFamily family) const;
  void set_absent(FontFamily family, char32_t cp);

  FontBytes proportional_, monospace_, emoji_, fallback_;
  std::unique_ptr<GlyphRasteriser> rasteriser_;  // made at the first glyph asked for
  Source proportional_source_, monospace_source_, emoji_source_, fallback_source_;
  std::vector<bool> absent_[2];  // per family: no face has the character
};

}  // namespace kw
