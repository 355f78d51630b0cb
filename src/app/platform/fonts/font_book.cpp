#include "app/platform/fonts/font_book.h"

#include <imgui_freetype.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "app/platform/fonts/glyph_rasteriser.h"
#include "common/utf8_decode.h"

namespace kw {

namespace {

// Characters baked from the start: Latin-1, the general punctuation the
// window's own texts use, and the replacement character.
constexpr ImWchar kBaseRanges[] = {0x0020, 0x00FF, 0x2010, 0x203A, 0xFFFD, 0xFFFD, 0};

bool is_base(char32_t c) {
  for (std::size_t i = 0; kBaseRanges[i] != 0; i += 2) {
    if (c >= kBaseRanges[i] && c <= kBaseRanges[i + 1]) return true;
  }
  return false;
}

constexpr struct {
  FontFamily family;
  float size;
} kPreloaded[] = {
    {FontFamily::Proportional, kBodyTextSize},  // first: ImGui's default font
    {FontFamily::Proportional, kSmallTextSize},
    {FontFamily::Proportional, 12.0f},
    {FontFamily::Proportional, 13.0f},
    {FontFamily::Proportional, 16.0f},
    {FontFamily::Proportional, kHeadingTextSize},
    {FontFamily::Proportional, 28.0f},
    {FontFamily::Monospace, kMonospaceTextSize},
    {FontFamily::Monospace, 38.0f},
};

// The fallback's baseline sits slightly higher, as the built-in faces' do.
constexpr float kFallbackBaselineFactor = -0.0333f;

constexpr ImWchar kReplacementChar = 0xFFFD;

// The atlas is this wide (or the texture limit, if smaller); the glyph
// cache below the baked sizes is at most this tall.
constexpr int kAtlasWidth = 1024;
constexpr int kCacheHeight = 1024;
constexpr int kMinCacheHeight = 64;

// Baking stops for the frame after this long; the rest follows in the next.
constexpr auto kBakeBudget = std::chrono::milliseconds(6);

// A texture side every OpenGL 3 renderer takes.
constexpr int kAssumedTextureLimit = 4096;

GlyphSlots::Key glyph_key(int font, ImWchar c) {
  return (static_cast<GlyphSlots::Key>(font) << 32) | c;
}
int key_font(GlyphSlots::Key key) { return static_cast<int>(key >> 32); }
ImWchar key_char(GlyphSlots::Key key) { return static_cast<ImWchar>(key & 0xFFFF); }

// ImGui sizes a font's lookup tables by its highest baked code point, so the
// replacement character alone would give every size tables of 64K entries.
// Past the end of the tables ImGui answers with the fallback glyph and its
// advance, which is the replacement character's own: dropping it from the
// tables changes no text, only their size.
void trim_lookup_tables(ImFont& font) {
  if (font.FallbackChar != kReplacementChar || font.FallbackGlyph == nullptr) return;
  int highest = 0;
  for (const ImFontGlyph& glyph : font.Glyphs) {
    if (glyph.Codepoint != kReplacementChar) highest = std::max(highest, static_cast<int>(glyph.Codepoint));
  }
  const int size = highest + 1;
  if (size >= font.IndexLookup.Size) return;
  ImVector<ImWchar> lookup;
  lookup.resize(size);
  std::memcpy(lookup.Data, font.IndexLookup.Data, sizeof(ImWchar) * static_cast<std::size_t>(size));
  ImVector<float> advance;
  advance.resize(size);
  std::memcpy(advance.Data, font.IndexAdvanceX.Data, sizeof(float) * static_cast<std::size_t>(size));
  font.IndexLookup.swap(lookup);
  font.IndexAdvanceX.swap(advance);
}

void rebuild_lookup(ImFont& font) {
  font.BuildLookupTable();
  trim_lookup_tables(font);
}

// Makes `c` draw as the fallback glyph until the tables are built again.
void hide_glyph(ImFont& font, ImWchar c) {
  if (c < font.IndexLookup.Size) font.IndexLookup[c] = static_cast<ImWchar>(-1);
  if (c < font.IndexAdvanceX.Size) font.IndexAdvanceX[c] = font.FallbackAdvanceX;
}

}  // namespace

FontBook::FontBook(FontBytes proportional, FontBytes monospace, FontBytes emoji)
    : proportional_(proportional), monospace_(monospace), emoji_(emoji), texture_limit_(kAssumedTextureLimit) {
  for (const auto& p : kPreloaded) fonts_.emplace(key_for(p.family, p.size), nullptr);
  for (auto& a : absent_) a.assign(0x110000, false);
}

FontBook::~FontBook() = default;

void FontBook::add_fallback(std::unique_ptr<const FileBytes> bytes) {
  fallback_ = std::move(bytes);
  // Characters found in no face so far may be in this one.
  for (auto& a : absent_) a.assign(0x110000, false);
  if (rasteriser_ && fallback_) {
    fallback_source_.id = rasteriser_->add_source(fallback_->data(), fallback_->size()).value_or(-1);
  }
}

void FontBook::set_texture_limit(int pixels) {
  texture_limit_ = std::max(pixels, 256);
  if (built_width_ > texture_limit_ || built_height_ > texture_limit_) dirty_ = true;
}

FontBook::Key FontBook::key_for(FontFamily family, float size) {
  return {family, static_cast<int>(std::lround(size * 100.0f))};
}

ImFont* FontBook::get(FontFamily family, float size) {
  Key key = key_for(family, size);
  auto it = fonts_.find(key);
  if (it != fonts_.end() && it->second != nullptr) return it->second;
  if (it == fonts_.end()) {
    fonts_.emplace(key, nullptr);
    dirty_ = true;
  }
  // Until the next build: the nearest baked size of the family.
  ImFont* best = nullptr;
  int best_distance = 0;
  for (const auto& [k, font] : fonts_) {
    if (font == nullptr || k.first != family) continue;
    int distance = std::abs(k.second - key.second);
    if (best == nullptr || distance < best_distance) {
      best = font;
      best_distance = distance;
    }
  }
  return best != nullptr ? best : ImGui::GetFont();
}

int FontBook::font_id(const ImFont* font) const {
  for (std::size_t i = 0; i < built_.size(); ++i) {
    if (built_[i].font == font) return static_cast<int>(i);
  }
  return -1;
}

bool FontBook::absent(FontFamily family, char32_t cp) const {
  return cp < 0x110000 && absent_[family == FontFamily::Monospace][cp];
}

void FontBook::set_absent(FontFamily family, char32_t cp) {
  if (cp < 0x110000) absent_[family == FontFamily::Monospace][cp] = true;
}

void FontBook::ensure_rasteriser() {
  if (rasteriser_) return;
  rasteriser_ = std::make_unique<GlyphRasteriser>();
  const auto add = [&](FontBytes bytes, bool fallback) {
    return Source{rasteriser_->add_source(bytes.data, bytes.size).value_or(-1), fallback};
  };
  proportional_source_ = add(proportional_, false);
  monospace_source_ = add(monospace_, false);
  emoji_source_ = add(emoji_, false);
  if (fallback_) fallback_source_ = add(FontBytes{fallback_->data(), fallback_->size()}, true);
}

std::vector<FontBook::Source> FontBook::sources(FontFamily family) const {
  std::vector<Source> list;
  if (family == FontFamily::Monospace) list.push_back(monospace_source_);
  list.push_back(proportional_source_);
  list.push_back(emoji_source_);
  list.push_back(fallback_source_);
  std::erase_if(list, [](const Source& s) { return s.id < 0; });
  return list;
}

char16_t FontBook::lend(FontFamily family, char32_t cp) {
  if (std::optional<char16_t> lent = private_use_.touch(cp, frame_)) return *lent;
  if (absent(family, cp)) return kReplacementChar;
  ensure_rasteriser();
  bool found = false;
  for (const Source& s : sources(family)) found = found || rasteriser_->has_glyph(s.id, cp);
  if (!found) {
    set_absent(family, cp);
    return kReplacementChar;
  }
  std::optional<char32_t> taken_back;
  std::optional<char16_t> pua = private_use_.lend(cp, frame_, taken_back);
  if (!pua) return kReplacementChar;
  if (taken_back) {
    // The code point now means another character: no font may keep the old glyph.
    for (std::size_t id = 0; id < built_.size(); ++id) forget_glyph(glyph_key(static_cast<int>(id), *pua));
  }
  return *pua;
}

DrawableText FontBook::text(FontFamily family, float size, std::string_view utf8) {
  DrawableText out;
  out.font = get(family, size);
  out.original = utf8;
  int id = font_id(out.font);
  if (id < 0) return out;  // no atlas yet
  const FontFamily drawn_family = built_[id].key.first;
  out.mapped = text_for_drawing(utf8, [&](char32_t cp) { return lend(drawn_family, cp); });
  note(id, drawn_family, out.text());
  return out;
}

void FontBook::note(int id, FontFamily family, std::string_view text) {
  if (!slots_) return;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;  // ASCII is always baked
      continue;
    }
    char32_t cp = next_code_point(text, pos);
    if (cp > 0xFFFF || is_base(cp)) continue;
    GlyphSlots::Key key = glyph_key(id, static_cast<ImWchar>(cp));
    if (slots_->touch(key, frame_) || empty_glyphs_.count(key) != 0) continue;
    char32_t character = cp;
    if (PrivateUseMap::is_private_use(cp)) character = private_use_.character(static_cast<char16_t>(cp)).value_or(0);
    if (character == 0 || absent(family, character)) continue;
    if (!queued_.insert(key).second) continue;
    (starved_.count(id) != 0 ? deferred_ : pending_).push_back(key);
  }
}

bool FontBook::needs_rebuild() const { return dirty_ || !pending_.empty(); }

void FontBook::forget_glyph(GlyphSlots::Key key) {
  if (slots_) slots_->release(key);
  empty_glyphs_.erase(key);
  const int id = key_font(key);
  if (id < 0 || id >= static_cast<int>(built_.size())) return;
  ImFont& font = *built_[id].font;
  const ImWchar c = key_char(key);
  bool registered = std::any_of(font.Glyphs.begin(), font.Glyphs.end(),
                                [c](const ImFontGlyph& g) { return g.Codepoint == c; });
  if (!registered || std::find(to_remove_.begin(), to_remove_.end(), key) != to_remove_.end()) return;
  hide_glyph(font, c);
  to_remove_.push_back(key);
}

void FontBook::reset_cache() {
  slots_.reset();
  if (region_.width > 0 && region_.height > 0) slots_.emplace(region_.x, region_.y, region_.width, region_.height);
  empty_glyphs_.clear();
  pending_.clear();
  deferred_.clear();
  queued_.clear();
  starved_.clear();
  to_remove_.clear();
}

bool FontBook::bake(GlyphSlots::Key key, ImFontAtlas& atlas, AtlasChange& change) {
  const int id = key_font(key);
  const ImWchar c = key_char(key);
  const FontFamily family = built_[id].key.first;
  ImFont& font = *built_[id].font;
  char32_t character = c;
  if (PrivateUseMap::is_private_use(c)) {
    std::optional<char32_t> lent = private_use_.character(c);
    if (!lent) return true;
    character = *lent;
  }
  std::optional<GlyphBitmap> glyph;
  Source from;
  for (const Source& s : sources(family)) {
    if (!rasteriser_->has_glyph(s.id, character)) continue;
    glyph = rasteriser_->render(s.id, character, font.FontSize, font.Ascent);
    from = s;
    break;
  }
  if (!glyph) {
    set_absent(family, character);
    return true;
  }
  if (from.fallback) glyph->y0 += std::round(kFallbackBaselineFactor * font.FontSize);
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  if (glyph->width > 0 && glyph->height > 0) {
    std::vector<GlyphSlots::Key> evicted;
    std::optional<GlyphSlots::Place> place = slots_->allocate(key, glyph->width, glyph->height, frame_, evicted);
    for (GlyphSlots::Key k : evicted) forget_glyph(k);
    if (!place) return false;
    GlyphUpload upload;
    upload.x = place->x;
    upload.y = place->y;
    upload.side = place->side;
    // The rest of the cell clear, in the colour ImGui gives its own empty texels.
    upload.rgba.resize(static_cast<std::size_t>(place->side) * place->side * 4);
    for (std::size_t i = 0; i < upload.rgba.size(); i += 4) {
      upload.rgba[i] = upload.rgba[i + 1] = upload.rgba[i + 2] = 255;
      upload.rgba[i + 3] = 0;
    }
    for (int y = 0; y < glyph->height; ++y) {
      std::memcpy(&upload.rgba[static_cast<std::size_t>(y) * place->side * 4],
                  &glyph->rgba[static_cast<std::size_t>(y) * glyph->width * 4], static_cast<std::size_t>(glyph->width) * 4);
    }
    change.uploads.push_back(std::move(upload));
    u0 = place->x * atlas.TexUvScale.x;
    v0 = place->y * atlas.TexUvScale.y;
    u1 = (place->x + glyph->width) * atlas.TexUvScale.x;
    v1 = (place->y + glyph->height) * atlas.TexUvScale.y;
  } else {
    empty_glyphs_.insert(key);
  }
  font.AddGlyph(font.ConfigData, c, glyph->x0, glyph->y0, glyph->x0 + glyph->width, glyph->y0 + glyph->height, u0, v0,
                u1, v1, glyph->advance);
  font.Glyphs.back().Colored = glyph->colored ? 1 : 0;
  return true;
}

void FontBook::drop_forgotten(std::unordered_set<int>& touched) {
  for (GlyphSlots::Key key : to_remove_) {
    ImFont& font = *built_[key_font(key)].font;
    const ImWchar c = key_char(key);
    // The oldest entry: a glyph baked anew for the same code point comes after it.
    for (int i = 0; i < font.Glyphs.Size; ++i) {
      if (font.Glyphs[i].Codepoint == c) {
        font.Glyphs.erase(font.Glyphs.Data + i);
        break;
      }
    }
    touched.insert(key_font(key));
  }
  to_remove_.clear();
}

AtlasChange FontBook::update(ImFontAtlas& atlas) {
  AtlasChange change;
  change.rebuilt = rebuild_if_needed(atlas);
  if (change.rebuilt || !slots_) {
    if (change.rebuilt) ++glyph_generation_;
    ++frame_;
    return change;
  }
  std::unordered_set<int> touched;
  drop_forgotten(touched);  // hidden during the frame

  // Fonts that found no room last time try again, after the rest.
  starved_.clear();
  pending_.insert(pending_.end(), deferred_.begin(), deferred_.end());
  deferred_.clear();
  if (!pending_.empty()) ensure_rasteriser();
  const auto until = std::chrono::steady_clock::now() + kBakeBudget;
  std::size_t done = 0;
  for (; done < pending_.size(); ++done) {
    if (done > 0 && std::chrono::steady_clock::now() >= until) break;
    GlyphSlots::Key key = pending_[done];
    queued_.erase(key);
    const int id = key_font(key);
    if (starved_.count(id) != 0) continue;  // asked for again while drawn
    if (bake(key, atlas, change)) {
      touched.insert(id);
    } else {
      starved_.insert(id);
    }
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
  drop_forgotten(touched);  // evicted while baking
  for (int id : touched) rebuild_lookup(*built_[id].font);
  if (!touched.empty() || !change.uploads.empty()) ++glyph_generation_;
  ++frame_;
  return change;
}

bool FontBook::build(ImFontAtlas& atlas, int cache_height) {
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight | ImFontAtlasFlags_NoMouseCursors;
  atlas.TexDesiredWidth = std::min(kAtlasWidth, texture_limit_);

  const auto add = [&](FontBytes bytes, float size, bool merge) {
    ImFontConfig cfg;
    // "Owned" keeps ImGui from copying the bytes; the flag is cleared again
    // once the build is done, so the atlas never frees them either.
    cfg.FontDataOwnedByAtlas = true;
    cfg.MergeMode = merge;
    cfg.OversampleH = cfg.OversampleV = 1;
    return atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data), static_cast<int>(bytes.size), size,
                                      &cfg, ranges_.data());
  };

  // Order: the body size first, so that it is ImGui's default font.
  std::vector<Key> order;
  Key body = key_for(FontFamily::Proportional, kBodyTextSize);
  order.push_back(body);
  for (const auto& [k, font] : fonts_) {
    if (k != body) order.push_back(k);
  }
  std::vector<Built> built;
  for (const Key& k : order) {
    float size = k.second / 100.0f;
    bool mono = k.first == FontFamily::Monospace;
    ImFont* font = add(mono ? monospace_ : proportional_, size, false);
    if (mono) add(proportional_, size, true);
    built.push_back(Built{k, font});
  }
  int cache_rect = cache_height > 0 ? atlas.AddCustomRectRegular(atlas.TexDesiredWidth - 2, cache_height) : -1;
  bool ok = atlas.Build();
  for (ImFontConfig& cfg : atlas.ConfigData) cfg.FontDataOwnedByAtlas = false;
  if (!ok) return false;
  for (ImFont* font : atlas.Fonts) trim_lookup_tables(*font);
  built_ = std::move(built);
  for (Built& b : built_) fonts_[b.key] = b.font;
  region_ = Region{};
  if (cache_rect >= 0) {
    const ImFontAtlasCustomRect& r = *atlas.GetCustomRectByIndex(cache_rect);
    region_ = Region{r.X, r.Y, r.Width, r.Height};
  }
  built_width_ = atlas.TexWidth;
  built_height_ = atlas.TexHeight;
  return true;
}

bool FontBook::rebuild_if_needed(ImFontAtlas& atlas) {
  if (!dirty_) return false;
  ranges_.assign(std::begin(kBaseRanges), std::end(kBaseRanges));
  int cache_height = kCacheHeight;
  build(atlas, cache_height);
  if (built_height_ > texture_limit_) {
    // The cache gives way so that the atlas fits the renderer's limit.
    cache_height = std::max(0, cache_height - (built_height_ - texture_limit_));
    build(atlas, cache_height >= kMinCacheHeight ? cache_height : 0);
  }
  reset_cache();
  dirty_ = false;
  return true;
}

}  // namespace kw
