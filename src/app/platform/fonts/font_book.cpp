/*
 * Tracks the font sizes the window wants and gives out the ImFont* baked for each. Keys are a
 * family plus the size in hundredths of a point. get() records any size it has not seen and marks
 * the book dirty. The next update() then rebuilds the atlas, body size first, and hands the built
 * fonts and the free cache region to the glyph cache. Every other update only lets the cache bake
 * glyphs. glyph_generation is bumped whenever either step changes what a font draws.
 */
#include "app/platform/fonts/font_book.h"

#include <algorithm>
#include <cmath>

namespace kw {

namespace {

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

// A texture side every OpenGL 3 renderer takes.
constexpr int kAssumedTextureLimit = 4096;

}  // namespace

FontBook::FontBook(FontBytes proportional, FontBytes monospace, FontBytes emoji)
    : proportional_(proportional),
      monospace_(monospace),
      texture_limit_(kAssumedTextureLimit),
      cache_(proportional, monospace, emoji) {
  // The preloaded sizes start out as wanted but unbuilt; dirty_ starts true, so the first update
  // bakes them all.
  for (const auto& p : kPreloaded) fonts_.emplace(key_for(p.family, p.size), nullptr);
}

FontBook::~FontBook() = default;

void FontBook::add_fallback(std::unique_ptr<const FileBytes> bytes) {
  fallback_ = std::move(bytes);
  if (fallback_) cache_.add_fallback(FontBytes{fallback_->data(), fallback_->size()});
}

void FontBook::set_texture_limit(int pixels) {
  // Anything below 256 is raised to 256. Only an atlas already built larger than the new limit
  // forces a rebuild.
  texture_limit_ = std::max(pixels, 256);
  if (built_width_ > texture_limit_ || built_height_ > texture_limit_) dirty_ = true;
}

FontBook::Key FontBook::key_for(FontFamily family, float size) {
  // Rounds to hundredths: 12.5 becomes 1250, so sizes that round alike share one font.
  return {family, static_cast<int>(std::lround(size * 100.0f))};
}

ImFont* FontBook::get(FontFamily family, float size) {
  Key key = key_for(family, size);
  auto it = fonts_.find(key);
  if (it != fonts_.end() && it->second != nullptr) return it->second;
  if (it == fonts_.end()) {
    // Only a key never seen sets dirty_. A known key still at nullptr (wanted, or left unbuilt by
    // a failed build) does not ask for another build.
    fonts_.emplace(key, nullptr);
    dirty_ = true;
  }
  // Until the next build: the nearest baked size of the family.
  ImFont* best = nullptr;
  // The map runs in ascending size and a tie does not replace the best, so the smaller size wins.
  // For example, asking for 14 with 13 and 16 baked gives distances 100 and 200, and 13 serves.
  int best_distance = 0;
  for (const auto& [k, font] : fonts_) {
    if (font == nullptr || k.first != family) continue;
    int distance = std::abs(k.second - key.second);
    if (best == nullptr || distance < best_distance) {
      best = font;
      best_distance = distance;
    }
  }
  if (best != nullptr) return best;
  return default_font_ != nullptr ? default_font_ : ImGui::GetFont();
}

int FontBook::font_id(const ImFont* font) const {
  // A font's id is its index in built_. Fonts not from our build, such as ImGui's default after a
  // failure, get -1, which the cache ignores.
  for (std::size_t i = 0; i < built_.size(); ++i) {
    if (built_[i] == font) return static_cast<int>(i);
  }
  return -1;
}

DrawableText FontBook::text(FontFamily family, float size, std::string_view utf8) {
  DrawableText out;
  out.font = get(family, size);
  out.original = utf8;
  out.mapped = cache_.drawable(font_id(out.font), utf8);
  return out;
}

void FontBook::note_drawn(const ImFont* font, std::string_view drawn) { cache_.note_drawn(font_id(font), drawn); }

bool FontBook::needs_rebuild() const { return dirty_ || cache_.has_pending(); }

std::size_t FontBook::glyph_table_entries() const {
  std::size_t n = 0;
  for (const ImFont* font : built_) n += static_cast<std::size_t>(font->Glyphs.Size);
  return n;
}

void FontBook::rebuild(ImFontAtlas& atlas) {
  // Nothing handed out before stays valid, whatever the build's outcome.
  for (auto& [key, font] : fonts_) font = nullptr;
  built_.clear();
  // The cache lets go of the old fonts before build_font_atlas clears the atlas that holds them.
  cache_.stop();

  AtlasRequest request{proportional_, monospace_, {}, texture_limit_};
  // The body size first, so that it is ImGui's default font.
  const Key body = key_for(FontFamily::Proportional, kBodyTextSize);
  std::vector<Key> order{body};
  for (const auto& [key, font] : fonts_) {
    if (key != body) order.push_back(key);
  }
  for (const Key& key : order) request.sizes.push_back(FontAtSize{key.first, key.second / 100.0f});
  std::optional<BuiltAtlas> built = build_font_atlas(atlas, request);
  // Recorded even when the build failed, so set_texture_limit compares against the texture that
  // actually exists.
  built_width_ = atlas.TexWidth;
  built_height_ = atlas.TexHeight;
  default_font_ = atlas.Fonts.empty() ? nullptr : atlas.Fonts[0];
  dirty_ = false;  // a failed build is not tried again until another size is asked for
  if (!built) return;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // built->fonts follows request order, so entry i belongs to order[i].
    fonts_[order[i]] = built->fonts[i].font;
    built_.push_back(built->fonts[i].font);
  }
  cache_.start(std::move(built->fonts), built->cache);
}

AtlasChange FontBook::update(ImFontAtlas& atlas) {
  AtlasChange change;
  if (dirty_) {
    rebuild(atlas);
    change.rebuilt = true;
  }
  // The generation moves on whenever the cache changed glyphs or the atlas was rebuilt.
  if (cache_.update(atlas, change) || change.rebuilt) ++generation_;
  return change;
}

}  // namespace kw
