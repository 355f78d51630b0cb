#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/platform/fonts/file_bytes.h"
#include "app/platform/fonts/glyph_slots.h"
#include "app/platform/fonts/private_use_map.h"

namespace kw {

class GlyphRasteriser;

enum class FontFamily { Proportional, Monospace };

// Font bytes that outlive every atlas built from them.
struct FontBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// A text ready for the toolkit, in the font to draw it with.
struct DrawableText {
  ImFont* font = nullptr;
  std::string_view original;
  std::optional<std::string> mapped;  // when it differs from the original
  std::string_view text() const { return mapped ? std::string_view(*mapped) : original; }
};

// Pixels for one cell of the atlas's glyph cache: `side` x `side`, RGBA,
// straight alpha, at (x, y) in the atlas.
struct GlyphUpload {
  int x = 0, y = 0, side = 0;
  std::vector<std::uint8_t> rgba;
};

// What changed in the atlas since the last update.
struct AtlasChange {
  bool rebuilt = false;                // the whole atlas: upload it again
  std::vector<GlyphUpload> uploads;    // otherwise: these cells only
};

// The window's fonts. ImGui 1.86 bakes glyphs per size: the book bakes the
// sizes the window asks for with a base set of characters (Latin-1, general
// punctuation, the replacement character) and reserves a region of the atlas
// as a glyph cache. Any other character a text draws is rasterised into the
// cache before the next frame and registered with its font, from the first
// face of the font's order that has it: the built-in text faces, then the
// built-in emoji face, then the CJK fallback. When the cache is full, the
// least recently drawn glyphs make room; a glyph that finds no room (or no
// face) draws as the replacement character, and the rest of the window draws
// as ever. Font bytes are never copied or owned by the atlas: they stay with
// the book for the life of the process.
class FontBook {
 public:
  FontBook(FontBytes proportional, FontBytes monospace, FontBytes emoji = {});
  ~FontBook();
  FontBook(const FontBook&) = delete;
  FontBook& operator=(const FontBook&) = delete;

  // Appends a fallback face (face 0 of a collection) to both families,
  // after the built-in faces, so it supplies only characters they lack.
  void add_fallback(std::unique_ptr<const FileBytes> bytes);
  bool has_fallback() const { return fallback_ != nullptr; }

  // The largest texture side the renderer takes; an atlas built larger is
  // built again, smaller, at the next update.
  void set_texture_limit(int pixels);

  // The font of `family` at `size` points, valid until the next rebuild. A
  // size not baked yet is baked before the next frame; until then the
  // nearest baked size of the family serves.
  ImFont* get(FontFamily family, float size);

  // `utf8` as the toolkit is to draw it in `family` at `size`: characters
  // above U+FFFF as the private-use code points lent to them, the text's own
  // private-use characters as U+FFFD, variation selectors left out. Its
  // characters count as drawn in this frame; those not baked yet are baked
  // before the next.
  DrawableText text(FontFamily family, float size, std::string_view utf8);

  // Whether the next frame should follow at once: sizes or glyphs were asked
  // for that the next update can bake.
  bool needs_rebuild() const;

  // Before each frame: rebuilds the atlas when sizes were asked for (or it
  // was never built), else bakes the glyphs asked for, as many as fit in a
  // few milliseconds. Ends the frame that was drawn since the last update.
  AtlasChange update(ImFontAtlas& atlas);

  // Changes whenever the glyphs a font draws may have changed (a rebuild, a
  // glyph baked, removed or moved); starts at 1. Layouts measured with the
  // fonts keep it to know when to measure again.
  std::uint64_t glyph_generation() const { return glyph_generation_; }

  // The atlas region given to the glyph cache (empty before the first build).
  struct Region {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Region cache_region() const { return region_; }

 private:
  // Rebuilds `atlas` if sizes were asked for since the last build (or it was
  // never built): every ImFont* handed out before is invalid afterwards and
  // the whole texture must be uploaded again. Returns true when it rebuilt.
  // Touches neither the ImGui context nor the glyph cache's faces.
  bool rebuild_if_needed(ImFontAtlas& atlas);

  using Key = std::pair<FontFamily, int>;  // size in hundredths of a point
  struct Built {
    Key key;
    ImFont* font = nullptr;
  };
  struct Source {
    int id = -1;  // in the rasteriser
    bool fallback = false;
  };

  static Key key_for(FontFamily family, float size);
  bool build(ImFontAtlas& atlas, int cache_height);
  int font_id(const ImFont* font) const;
  char16_t lend(FontFamily family, char32_t cp);
  void note(int id, FontFamily family, std::string_view text);
  bool absent(FontFamily family, char32_t cp) const;
  void set_absent(FontFamily family, char32_t cp);
  void ensure_rasteriser();
  std::vector<Source> sources(FontFamily family) const;
  bool bake(GlyphSlots::Key key, ImFontAtlas& atlas, AtlasChange& change);
  void forget_glyph(GlyphSlots::Key key);  // hides it at once; removed at the next update
  void drop_forgotten(std::unordered_set<int>& touched);
  void reset_cache();

  FontBytes proportional_;
  FontBytes monospace_;
  FontBytes emoji_;
  std::unique_ptr<const FileBytes> fallback_;
  std::map<Key, ImFont*> fonts_;  // baked or wanted; nullptr until baked
  std::vector<Built> built_;      // in atlas order: a font's id is its index
  std::vector<ImWchar> ranges_;   // must outlive the atlas build
  int texture_limit_;
  int built_width_ = 0, built_height_ = 0;
  bool dirty_ = true;

  // The glyph cache.
  Region region_;
  std::optional<GlyphSlots> slots_;
  std::unique_ptr<GlyphRasteriser> rasteriser_;
  Source proportional_source_, monospace_source_, emoji_source_, fallback_source_;
  std::unordered_set<GlyphSlots::Key> empty_glyphs_;  // registered, no pixels (spaces)
  std::vector<GlyphSlots::Key> pending_;
  std::unordered_set<GlyphSlots::Key> queued_;       // pending_ and deferred_
  std::vector<GlyphSlots::Key> deferred_;            // fonts whose cache side was full
  std::unordered_set<int> starved_;                  // font ids that found no room in the last update
  std::vector<GlyphSlots::Key> to_remove_;           // hidden glyphs still in their fonts
  std::vector<bool> absent_[2];                      // per family: no face has the character
  PrivateUseMap private_use_;
  std::uint64_t frame_ = 1;  // the frame being drawn
  std::uint64_t glyph_generation_ = 1;
};

// Text sizes the window uses, baked from the first frame on.
inline constexpr float kSmallTextSize = 9.0f;
inline constexpr float kBodyTextSize = 12.5f;
inline constexpr float kButtonTextSize = 12.5f;
inline constexpr float kHeadingTextSize = 18.0f;
inline constexpr float kMonospaceTextSize = 12.0f;

}  // namespace kw
