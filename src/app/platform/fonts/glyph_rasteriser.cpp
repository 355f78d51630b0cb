/*
 * Opens each source face from memory, selects its Unicode charmap and keeps one FT_Size per pixel
 * height, so that going back to a size activates a stored size instead of requesting it again.
 * render() turns outlines into 8-bit coverage and returns it as white RGBA with the coverage as
 * alpha, placed from the top of the line by the rounded ascent. Faces with only fixed-size colour
 * bitmaps load their single strike and are scaled by box averaging to the height asked for. The
 * library is freed after all faces.
 */
#include "app/platform/fonts/glyph_rasteriser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>

namespace kw {

namespace {

// FreeType's 26.6 fixed point, rounded up as the toolkit's builder does.
int ceil_26_6(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

// library_ is held as void* so the header needs no FreeType include; this casts it back.
FT_Library lib(void* p) { return static_cast<FT_Library>(p); }

}  // namespace

struct GlyphRasteriser::Face {
  FT_Face face = nullptr;
  bool fixed_colour = false;           // colour bitmaps of fixed sizes only
  // A fixed-colour face keeps its single size under key 0, whatever size is asked.
  std::map<int, FT_Size> sizes;        // per pixel height
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);  // frees its sizes too
  }
};

GlyphRasteriser::GlyphRasteriser() {
  FT_Library library = nullptr;
  // On failure library_ stays null and add_source refuses every face.
  if (FT_Init_FreeType(&library) == 0) library_ = library;
}

GlyphRasteriser::~GlyphRasteriser() {
  // Faces are released before the library they were opened from.
  faces_.clear();
  if (library_ != nullptr) FT_Done_FreeType(lib(library_));
}

std::optional<int> GlyphRasteriser::add_source(const unsigned char* data, std::size_t size) {
  if (library_ == nullptr || data == nullptr || size == 0) return std::nullopt;
  auto face = std::make_unique<Face>();
  if (FT_New_Memory_Face(lib(library_), data, static_cast<FT_Long>(size), 0, &face->face) != 0) return std::nullopt;
  // A face without a Unicode charmap is refused, since code points are looked up directly with
  // FT_Get_Char_Index.
  if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0) return std::nullopt;
  face->fixed_colour = !FT_IS_SCALABLE(face->face) && FT_HAS_COLOR(face->face) && face->face->num_fixed_sizes > 0;
  faces_.push_back(std::move(face));
  return static_cast<int>(faces_.size()) - 1;
}

bool GlyphRasteriser::has_glyph(int source, char32_t cp) const {
  // Index 0 is FreeType's missing glyph. `source` must be an id add_source returned.
  return FT_Get_Char_Index(faces_[source]->face, cp) != 0;
}

std::optional<GlyphBitmap> GlyphRasteriser::render(int source, char32_t cp, float size, float ascent) {
  Face& f = *faces_[source];
  FT_UInt index = FT_Get_Char_Index(f.face, cp);
  if (index == 0) return std::nullopt;
  // The builder asks for the size in whole pixels, as the real height of
  // the face (ascender to descender).
  const int pixels = static_cast<int>(size);
  auto it = f.sizes.find(f.fixed_colour ? 0 : pixels);
  if (it == f.sizes.end()) {
    FT_Size ft_size = nullptr;
    if (FT_New_Size(f.face, &ft_size) != 0) return std::nullopt;
    // FT_Select_Size and FT_Request_Size act on the active size, so the new one is activated
    // first.
    FT_Activate_Size(ft_size);
    FT_Error error = 0;
    if (f.fixed_colour) {
      error = FT_Select_Size(f.face, 0);
    } else {
      FT_Size_RequestRec req{};
      req.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
      req.height = static_cast<FT_Long>(pixels) * 64;
      error = FT_Request_Size(f.face, &req);
    }
    if (error != 0) {
      FT_Done_Size(ft_size);
      return std::nullopt;
    }
    it = f.sizes.emplace(f.fixed_colour ? 0 : pixels, ft_size).first;
  }
  FT_Activate_Size(it->second);
  // Outline faces skip embedded bitmaps so every glyph comes from the outline; colour faces need
  // FT_LOAD_COLOR to get their BGRA strike.
  FT_Int32 flags = f.fixed_colour ? FT_LOAD_COLOR : (FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Glyph(f.face, index, flags) != 0) return std::nullopt;
  FT_GlyphSlot slot = f.face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
  const FT_Bitmap& bm = slot->bitmap;
  GlyphBitmap out;
  const float top = std::round(ascent);
  if (!f.fixed_colour) {
    // Outlines must come out as 8-bit gray; a glyph with no rows (a space) passes whatever its
    // mode.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0) return std::nullopt;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.x0 = static_cast<float>(slot->bitmap_left);
    // bitmap_top counts up from the baseline, so the rounded ascent minus it is the offset from
    // the line top: ascent 12.4 and bitmap_top 9 give y0 = 3.
    out.y0 = static_cast<float>(-slot->bitmap_top) + top;
    // Rounded up to whole pixels: an advance of 454 (7.09 px) becomes (454 + 63) >> 6 = 8.
    out.advance = static_cast<float>(ceil_26_6(slot->advance.x));
    // Every byte starts at 255, so colour is white and only each pixel's alpha byte is written
    // below.
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
    for (int y = 0; y < out.height; ++y) {
      // Rows are addressed by pitch, which can exceed the width.
      const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < out.width; ++x) out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + 3] = row[x];
    }
    return out;
  }
  // A colour bitmap of the face's fixed size, scaled so that the face's real
  // height becomes `pixels`, as an outline face would be asked for.
  if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return std::nullopt;
  const FT_Size_Metrics& m = f.face->size->metrics;
  const float real_height = static_cast<float>(m.ascender - m.descender) / 64.0f;
  if (real_height <= 0.0f || pixels <= 0) return std::nullopt;
  // A strike 136 pixels tall asked for 17 gives scale 0.125: a 136 by 128 bitmap becomes 17 by 16.
  const float scale = static_cast<float>(pixels) / real_height;
  const int src_w = static_cast<int>(bm.width), src_h = static_cast<int>(bm.rows);
  out.width = std::max(1, static_cast<int>(std::ceil(src_w * scale)));
  out.height = std::max(1, static_cast<int>(std::ceil(src_h * scale)));
  out.x0 = std::round(slot->bitmap_left * scale);
  out.y0 = top - std::round(slot->bitmap_top * scale);
  out.advance = std::ceil(static_cast<float>(slot->advance.x) / 64.0f * scale);
  out.colored = true;
  out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  // Each target pixel averages the source pixels it covers (premultiplied,
  // as FreeType gives them), then goes back to straight alpha.
  for (int y = 0; y < out.height; ++y) {
    // Target row y covers source rows floor(y/scale) up to floor((y+1)/scale), at least one and
    // inside the bitmap; at scale 0.125 row 2 takes rows 16 to 23.
    int sy0 = std::min(src_h - 1, static_cast<int>(y / scale));
    int sy1 = std::clamp(static_cast<int>((y + 1) / scale), sy0 + 1, src_h);
    for (int x = 0; x < out.width; ++x) {
      int sx0 = std::min(src_w - 1, static_cast<int>(x / scale));
      int sx1 = std::clamp(static_cast<int>((x + 1) / scale), sx0 + 1, src_w);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(sy) * bm.pitch;
        for (int sx = sx0; sx < sx1; ++sx) {
          for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + c];
        }
      }
      const unsigned n = static_cast<unsigned>((sy1 - sy0) * (sx1 - sx0));
      // Rounded mean alpha of the covered source pixels.
      const unsigned a = (sum[3] + n / 2) / n;
      std::uint8_t* px = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
      // A fully transparent pixel stays all zero.
      if (a == 0) continue;
      // BGRA premultiplied to RGBA straight.
      for (int c = 0; c < 3; ++c) px[2 - c] = static_cast<std::uint8_t>(std::min(255u, (sum[c] * 255 + sum[3] / 2) / std::max(sum[3], 1u)));
      px[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

}  // namespace kw
