#include "app/platform/fonts/glyph_cache.h"

#include <chrono>
#include <cstring>

#include "app/platform/fonts/glyph_tables.h"
#include "common/utf8_decode.h"

namespace kw {

namespace {

constexpr ImWchar kReplacementChar = 0xFFFD;

GlyphSlots::Key glyph_key(int font, ImWchar c) { return (static_cast<GlyphSlots::Key>(font) << 32) | c; }
int key_font(GlyphSlots::Key key) { return static_cast<int>(key >> 32); }
ImWchar key_char(GlyphSlots::Key key) { return static_cast<ImWchar>(key & 0xFFFF); }

}  // namespace

GlyphCache::GlyphCache(FontBytes proportional, FontBytes monospace, FontBytes emoji)
    : faces_(proportional, monospace, emoji) {}

void GlyphCache::start(std::vector<BuiltFont> fonts, AtlasRegion region) {
  fonts_ = std::move(fonts);
  region_ = region;
  slots_.reset();
  if (region.width > 0 && region.height > 0) slots_.emplace(region.x, region.y, region.width, region.height);
  registered_.clear();
  empty_glyphs_.clear();
  pending_.clear();
  deferred_.clear();
  queued_.clear();
  to_remove_.clear();
  touched_.clear();
  wants_retry_ = false;
}

char16_t GlyphCache::lend(FontFamily family, char32_t cp) {
  if (std::optional<char16_t> lent = private_use_.touch(cp, frame_)) return *lent;
  if (!faces_.has(family, cp)) return kReplacementChar;
  std::optional<char32_t> taken_back;
  std::optional<char16_t> pua = private_use_.lend(cp, frame_, taken_back);
  if (!pua) return kReplacementChar;
  if (taken_back) {
    // The code point now means another character: no font may keep the old glyph.
    for (std::size_t id = 0; id < fonts_.size(); ++id) forget(glyph_key(static_cast<int>(id), *pua));
  }
  return *pua;
}

std::optional<std::string> GlyphCache::drawable(int id, std::string_view utf8) {
  if (id < 0 || id >= static_cast<int>(fonts_.size())) return std::nullopt;
  const FontFamily family = fonts_[id].family;
  return text_for_drawing(utf8, [&](char32_t cp) { return lend(family, cp); });
}

void GlyphCache::note_drawn(int id, std::string_view text) {
  if (!slots_ || id < 0 || id >= static_cast<int>(fonts_.size())) return;
  const FontFamily family = fonts_[id].family;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;  // ASCII is always built
      continue;
    }
    char32_t cp = next_code_point(text, pos);
    if (cp > 0xFFFF || is_built_character(cp)) continue;
    Key key = glyph_key(id, static_cast<ImWchar>(cp));
    if (slots_->touch(key, frame_) || empty_glyphs_.count(key) != 0) continue;
    char32_t character = cp;
    if (PrivateUseMap::is_private_use(cp)) character = private_use_.character(static_cast<char16_t>(cp)).value_or(0);
    if (character == 0 || faces_.known_absent(family, character)) continue;
    auto [it, added] = queued_.try_emplace(key, frame_);
    it->second = frame_;
    if (added) pending_.push_back(Wanted{key});
  }
}

void GlyphCache::forget(Key key) {
  if (slots_) slots_->release(key);
  empty_glyphs_.erase(key);
  if (registered_.erase(key) == 0) return;
  hide_glyph(*fonts_[key_font(key)].font, key_char(key));
  to_remove_.push_back(key);
}

// Removes the forgotten glyphs from their fonts, each the oldest entry of its
// code point: a glyph baked anew for it comes later.
void GlyphCache::drop_forgotten() {
  std::unordered_map<int, std::unordered_map<unsigned, int>> by_font;
  for (Key key : to_remove_) ++by_font[key_font(key)][key_char(key)];
  to_remove_.clear();
  for (auto& [id, counts] : by_font) {
    ImVector<ImFontGlyph>& glyphs = fonts_[id].font->Glyphs;
    int out = fonts_[id].built_glyphs;
    for (int i = out; i < glyphs.Size; ++i) {
      auto it = counts.find(glyphs[i].Codepoint);
      if (it != counts.end() && it->second > 0) {
        --it->second;
        continue;
      }
      glyphs[out++] = glyphs[i];
    }
    glyphs.resize(out);
    touched_.insert(id);
  }
}

// Empties the whole region: the glyphs the next frame draws are baked again,
// packed, and the space between the ones on screen is free again.
void GlyphCache::start_over() {
  for (std::size_t id = 0; id < fonts_.size(); ++id) {
    fonts_[id].font->Glyphs.resize(fonts_[id].built_glyphs);
    touched_.insert(static_cast<int>(id));
  }
  registered_.clear();
  empty_glyphs_.clear();
  to_remove_.clear();
  slots_.emplace(region_.x, region_.y, region_.width, region_.height);
}

std::optional<GlyphSlots::Place> GlyphCache::place(Key key, int width, int height, int side) {
  std::vector<Key> evicted;
  std::optional<GlyphSlots::Place> place = slots_->allocate(key, width, height, frame_, evicted);
  for (Key k : evicted) forget(k);
  // Not twice running: a frame that draws more than fits would empty it each time.
  if (!place && frame_ > started_over_ + 1 && slots_->worth_starting_over(side, frame_)) {
    start_over();
    started_over_ = frame_;
    place = slots_->allocate(key, width, height, frame_, evicted);
  }
  return place;
}

GlyphCache::Baked GlyphCache::bake(Wanted& wanted, ImFontAtlas& atlas, AtlasChange& change,
                                   std::unordered_set<int>& failed_sides) {
  const Key key = wanted.key;
  const ImWchar c = key_char(key);
  const BuiltFont& built = fonts_[key_font(key)];
  ImFont& font = *built.font;
  char32_t character = c;
  if (PrivateUseMap::is_private_use(c)) {
    std::optional<char32_t> lent = private_use_.character(c);
    if (!lent) return Baked::Never;
    character = *lent;
  }
  // A cell of this side was not found in this update: none will be.
  if (wanted.side > 0 && failed_sides.count(wanted.side) != 0) return Baked::NoRoom;
  std::optional<GlyphBitmap> glyph = faces_.render(built.family, character, font.FontSize, font.Ascent);
  if (!glyph) return Baked::Never;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  if (glyph->width > 0 && glyph->height > 0) {
    wanted.side = GlyphSlots::cell_side(glyph->width, glyph->height);
    if (failed_sides.count(wanted.side) != 0) return Baked::NoRoom;
    std::optional<GlyphSlots::Place> cell = place(key, glyph->width, glyph->height, wanted.side);
    if (!cell) {
      failed_sides.insert(wanted.side);
      return Baked::NoRoom;
    }
    GlyphUpload upload;
    upload.x = cell->x;
    upload.y = cell->y;
    upload.side = cell->side;
    // The rest of the cell clear, in the colour ImGui gives its own empty texels.
    upload.rgba.resize(static_cast<std::size_t>(cell->side) * cell->side * 4);
    for (std::size_t i = 0; i < upload.rgba.size(); i += 4) {
      upload.rgba[i] = upload.rgba[i + 1] = upload.rgba[i + 2] = 255;
      upload.rgba[i + 3] = 0;
    }
    for (int y = 0; y < glyph->height; ++y) {
      std::memcpy(&upload.rgba[static_cast<std::size_t>(y) * cell->side * 4],
                  &glyph->rgba[static_cast<std::size_t>(y) * glyph->width * 4], static_cast<std::size_t>(glyph->width) * 4);
    }
    change.uploads.push_back(std::move(upload));
    u0 = cell->x * atlas.TexUvScale.x;
    v0 = cell->y * atlas.TexUvScale.y;
    u1 = (cell->x + glyph->width) * atlas.TexUvScale.x;
    v1 = (cell->y + glyph->height) * atlas.TexUvScale.y;
  } else {
    empty_glyphs_.insert(key);
  }
  font.AddGlyph(font.ConfigData, c, glyph->x0, glyph->y0, glyph->x0 + glyph->width, glyph->y0 + glyph->height, u0, v0,
                u1, v1, glyph->advance);
  font.Glyphs.back().Colored = glyph->colored ? 1 : 0;
  registered_.insert(key);
  touched_.insert(key_font(key));
  return Baked::Yes;
}

bool GlyphCache::update(ImFontAtlas& atlas, AtlasChange& change) {
  touched_.clear();
  drop_forgotten();  // hidden during the frame
  bool baked_any = false, newly_waiting = false;
  if (slots_) {
    // Glyphs that found no room last time try again, after the rest.
    pending_.insert(pending_.end(), deferred_.begin(), deferred_.end());
    deferred_.clear();
    std::unordered_set<int> failed_sides;
    const auto until = std::chrono::steady_clock::now() + bake_budget_;
    std::size_t done = 0;
    for (; done < pending_.size(); ++done) {
      if (done > 0 && std::chrono::steady_clock::now() >= until) break;
      Wanted wanted = pending_[done];
      auto queued = queued_.find(wanted.key);
      if (queued == queued_.end()) continue;
      if (queued->second < frame_) {
        queued_.erase(queued);  // the last frame no longer drew it
        continue;
      }
      switch (bake(wanted, atlas, change, failed_sides)) {
        case Baked::Yes:
          baked_any = true;
          queued_.erase(wanted.key);
          break;
        case Baked::NoRoom:
          newly_waiting = newly_waiting || !wanted.waited;
          wanted.waited = true;
          deferred_.push_back(wanted);
          break;
        case Baked::Never:
          queued_.erase(wanted.key);
          break;
      }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
  }
  drop_forgotten();  // taken back while baking
  for (int id : touched_) index_glyphs(*fonts_[id].font);
  // Asked while there is progress to make: glyphs that waited before and
  // still find no room in an unchanged cache ask for nothing.
  wants_retry_ = newly_waiting || (baked_any && !deferred_.empty());
  ++frame_;
  return !touched_.empty() || !change.uploads.empty();
}

}  // namespace kw
