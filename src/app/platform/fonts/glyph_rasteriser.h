#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kw {

// A glyph drawn for the atlas, placed as the toolkit places glyphs: offsets
// from the pen at the top of the line.
struct GlyphBitmap {
  int width = 0, height = 0;
  float x0 = 0.0f, y0 = 0.0f;
  float advance = 0.0f;
  bool colored = false;
  std::vector<std::uint8_t> rgba;  // width x height, straight alpha; white where not coloured
};

// Draws single glyphs with FreeType the way the toolkit's FreeType builder
// bakes its atlas (same size request, hinting and placement), so that a
// glyph added later looks like one baked at build time. Faces with colour
// bitmaps of fixed sizes (emoji) are scaled to the size asked for.
class GlyphRasteriser {
 public:
  GlyphRasteriser();
  ~GlyphRasteriser();
  GlyphRasteriser(const GlyphRasteriser&) = delete;
  GlyphRasteriser& operator=(const GlyphRasteriser&) = delete;

  // Face 0 of `data` (which must outlive this object) as a source; nothing
  // when FreeType cannot use it.
  std::optional<int> add_source(const unsigned char* data, std::size_t size);

  bool has_glyph(int source, char32_t cp) const;

  // `cp` from `source` for a font of `size` pixels whose ascent is `ascent`;
  // nothing when the face lacks it or FreeType fails.
  std::optional<GlyphBitmap> render(int source, char32_t cp, float size, float ascent);

 private:
  struct Face;
  void* library_ = nullptr;  // FT_Library
  std::vector<std::unique_ptr<Face>> faces_;
};

}  // namespace kw
