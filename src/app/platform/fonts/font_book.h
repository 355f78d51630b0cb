#pragma once

#include <imgui.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/fonts/atlas_change.h"
#include "app/platform/fonts/file_bytes.h"
#include "app/platform/fonts/font_atlas_builder.h"
#include "app/platform/fonts/font_family.h"
#include "app/platform/fonts/glyph_cache.h"

namespace kw {

// A text ready for the toolkit, in the font to draw it with.
struct DrawableText {
  ImFont* font = nullptr;
  std::string_view original;
  std::optional<std::string> mapped;  // when it differs from the original
  std::string_view text() const { return mapped ? std::string_view(*mapped) : original; }
};

// The window's fonts. ImGui 1.86 bakes glyphs per size: the book has the
// atlas built with the sizes the window asks for and a base set of
// characters, and a region of it kept for the glyph cache, which bakes any
// other character a text draws from the faces that have it. Font bytes are
// never copied or owned by the atlas: they stay with the book for the life
// of the process.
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
  // private-use characters as U+FFFD, variation selectors left out. Measuring
  // or mapping a text bakes nothing: only what note_drawn is given does.
  DrawableText text(FontFamily family, float size, std::string_view utf8);
  // Characters of `drawn` (of a DrawableText of `font`) show in this frame:
  // those not baked yet are baked before the next. Given only what shows
  // inside the clip, so that a page whose visible characters fit the cache
  // draws them all, whatever it holds out of view.
  void note_drawn(const ImFont* font, std::string_view drawn);

  // Whether the next frame should follow at once, not to be shown: sizes or
  // glyphs were asked for that the next update can bake.
  bool needs_rebuild() const;
  // Whether a frame soon is worth drawing for glyphs that found no room:
  // they are tried again once it is drawn.
  bool wants_retry() const { return cache_.wants_retry(); }
  // See GlyphCache::set_bake_budget.
  void set_bake_budget(std::chrono::nanoseconds budget) { cache_.set_bake_budget(budget); }

  // Before each frame: rebuilds the atlas when sizes were asked for (or it
  // was never built), else bakes the glyphs asked for, as many as fit in a
  // few milliseconds. Ends the frame that was drawn since the last update.
  AtlasChange update(ImFontAtlas& atlas);

  // Changes whenever the glyphs a font draws may have changed: at every
  // atlas build and every update that baked, removed or moved a glyph.
  // Starts at 1.
  std::uint64_t glyph_generation() const { return generation_; }

  // Entries of all fonts' glyph tables (ImGui's Glyphs), and how many of
  // them the glyph cache baked.
  std::size_t glyph_table_entries() const;
  std::size_t baked_glyphs() const { return cache_.baked(); }

 private:
  using Key = std::pair<FontFamily, int>;  // size in hundredths of a point

  static Key key_for(FontFamily family, float size);
  void rebuild(ImFontAtlas& atlas);
  int font_id(const ImFont* font) const;

  FontBytes proportional_;
  FontBytes monospace_;
  std::unique_ptr<const FileBytes> fallback_;
  std::map<Key, ImFont*> fonts_;  // built or wanted; nullptr until built
  std::vector<ImFont*> built_;    // in atlas order: a font's id is its index
  ImFont* default_font_ = nullptr;  // the atlas's first font, ours or (a failed build) ImGui's
  int texture_limit_;
  int built_width_ = 0, built_height_ = 0;
  bool dirty_ = true;
  std::uint64_t generation_ = 1;
  GlyphCache cache_;
};

// Text sizes the window uses, baked from the first frame on.
inline constexpr float kSmallTextSize = 9.0f;
inline constexpr float kBodyTextSize = 12.5f;
inline constexpr float kButtonTextSize = 12.5f;
inline constexpr float kHeadingTextSize = 18.0f;
inline constexpr float kMonospaceTextSize = 12.0f;

}  // namespace kw
