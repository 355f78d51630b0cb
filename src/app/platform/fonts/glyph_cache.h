#pragma once

#include <imgui.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/platform/fonts/atlas_change.h"
#include "app/platform/fonts/font_atlas_builder.h"
#include "app/platform/fonts/font_family.h"
#include "app/platform/fonts/glyph_faces.h"
#include "app/platform/fonts/glyph_slots.h"
#include "app/platform/fonts/private_use_map.h"

namespace kw {

// The glyphs baked after the atlas: any character a text draws that the atlas
// was not built with is rasterised into a region of the atlas before the next
// frame and registered with its font. A glyph that finds no room (everything
// in the region is on screen) draws as the replacement character and is tried
// again once the next frame is drawn; it holds back no other glyph. When the
// glyphs on screen leave no room only because they lie scattered (they take
// at most half of the region), the region is emptied at once and what the
// next frame draws is baked again, packed. The fonts' glyph tables hold the
// built glyphs, the baked ones and ImGui's one tab entry, nothing more.
class GlyphCache {
 public:
  GlyphCache(FontBytes proportional, FontBytes monospace, FontBytes emoji);

  void add_fallback(FontBytes bytes) { faces_.add_fallback(bytes); }

  // After each atlas build: its fonts (a font's id is its index) and the
  // region given to the cache. Every glyph baked before is gone.
  void start(std::vector<BuiltFont> fonts, AtlasRegion region);
  // The atlas is gone: no font is known until the next start().
  void stop() { start({}, {}); }

  // `utf8` as font `id` is to draw it (see text_for_drawing), nothing when
  // it draws as it is. Nothing of it counts as drawn: see note_drawn.
  std::optional<std::string> drawable(int id, std::string_view utf8);
  // The characters of `drawn` (a text drawable() made, or a part of one)
  // count as drawn in this frame; those not baked yet are baked at the next
  // update. Only what shows is noted: what is measured, clipped away or kept
  // beyond the view takes no cell.
  void note_drawn(int id, std::string_view drawn);

  // Glyphs drawn in the last frame wait to be baked.
  bool has_pending() const { return !pending_.empty(); }
  // A glyph found no room at the last update, and the next frame (which may
  // leave room: what it no longer draws can go) is worth drawing for it.
  bool wants_retry() const { return wants_retry_; }

  // Baking stops for the frame after this long; the rest follows in the
  // next. A frame that lacks glyphs is not shown, so shorter steps only add
  // frames (each lays its texts out again) before the picture changes; this
  // long still reads input between them. A test that counts frames sets a
  // budget no machine reaches.
  static constexpr std::chrono::nanoseconds kBakeBudget = std::chrono::milliseconds(25);
  void set_bake_budget(std::chrono::nanoseconds budget) { bake_budget_ = budget; }

  // Between frames: bakes the glyphs asked for, as many as fit in the bake
  // budget, and ends the frame drawn since the last update. Returns
  // whether any font's glyphs changed.
  bool update(ImFontAtlas& atlas, AtlasChange& change);

  // Glyphs the cache has registered with the fonts (spaces included).
  std::size_t baked() const { return registered_.size(); }

 private:
  using Key = GlyphSlots::Key;
  struct Wanted {
    Key key = 0;
    int side = 0;         // the cell side it needs, once known
    bool waited = false;  // found no room before
  };
  enum class Baked { Yes, NoRoom, Never };

  char16_t lend(FontFamily family, char32_t cp);
  Baked bake(Wanted& wanted, ImFontAtlas& atlas, AtlasChange& change, std::unordered_set<int>& failed_sides);
  std::optional<GlyphSlots::Place> place(Key key, int width, int height, int side);
  void forget(Key key);  // hides it at once; removed from its font at the next update
  void drop_forgotten();
  void start_over();

  GlyphFaces faces_;
  PrivateUseMap private_use_;
  std::vector<BuiltFont> fonts_;
  AtlasRegion region_;
  std::optional<GlyphSlots> slots_;
  std::unordered_set<Key> registered_;                // in their fonts' glyphs
  std::unordered_set<Key> empty_glyphs_;              // registered, no pixels (spaces)
  std::vector<Wanted> pending_;                       // to bake at the next update
  std::vector<Wanted> deferred_;                      // found no room: tried again after pending_
  std::unordered_map<Key, std::uint64_t> queued_;     // in either: the last frame that drew it
  std::vector<Key> to_remove_;                        // hidden glyphs still in their fonts
  std::unordered_set<int> touched_;                   // fonts whose glyphs changed in this update
  bool wants_retry_ = false;
  std::chrono::nanoseconds bake_budget_ = kBakeBudget;
  std::uint64_t started_over_ = 0;                    // the frame the region was last emptied in
  std::uint64_t frame_ = 1;                           // the frame being drawn
};

}  // namespace kw
