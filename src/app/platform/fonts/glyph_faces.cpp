/*
 * Picks the face a character of the cache is drawn from: the monospace family asks its monospace
 * face first, then every family asks the proportional, emoji and fallback faces in turn, skipping
 * any that FreeType rejected (id -1). The rasteriser and its sources are made at the first lookup,
 * not in the constructor. Each family keeps one bit per code point for characters no face had;
 * has() and render() set it and answer from it afterwards, and add_fallback() clears it because
 * the new face may have them.
 */
#include "app/platform/fonts/glyph_faces.h"

#include <cmath>

namespace kw {

namespace {

// The fallback's baseline sits slightly higher, as the built-in faces' do.
constexpr float kFallbackBaselineFactor = -0.0333f;

// One past the last Unicode code point: each absence table has a bit for every code point, and
// larger values are never marked absent.
constexpr char32_t kCodePoints = 0x110000;

}  // namespace

GlyphFaces::GlyphFaces(FontBytes proportional, FontBytes monospace, FontBytes emoji)
    : proportional_(proportional), monospace_(monospace), emoji_(emoji) {
  // absent_[0] serves every family but monospace, absent_[1] monospace, as the index family ==
  // Monospace gives.
  for (auto& a : absent_) a.assign(kCodePoints, false);
}

GlyphFaces::~GlyphFaces() = default;

void GlyphFaces::add_fallback(FontBytes bytes) {
  fallback_ = bytes;
  for (auto& a : absent_) a.assign(kCodePoints, false);
  // Once the rasteriser exists the new face is added here; before that, ensure_rasteriser adds it
  // with the others.
  if (rasteriser_) fallback_source_ = Source{rasteriser_->add_source(bytes.data, bytes.size).value_or(-1), true};
}

void GlyphFaces::ensure_rasteriser() {
  if (rasteriser_) return;
  rasteriser_ = std::make_unique<GlyphRasteriser>();
  const auto add = [&](FontBytes bytes, bool fallback) {
    return Source{rasteriser_->add_source(bytes.data, bytes.size).value_or(-1), fallback};
  };
  proportional_source_ = add(proportional_, false);
  monospace_source_ = add(monospace_, false);
  emoji_source_ = add(emoji_, false);
  if (fallback_.data != nullptr) fallback_source_ = add(fallback_, true);
}

std::vector<GlyphFaces::Source> GlyphFaces::sources(FontFamily family) const {
  std::vector<Source> list;
  if (family == FontFamily::Monospace) list.push_back(monospace_source_);
  list.push_back(proportional_source_);
  list.push_back(emoji_source_);
  list.push_back(fallback_source_);
  std::erase_if(list, [](const Source& s) { return s.id < 0; });
  return list;
}

bool GlyphFaces::known_absent(FontFamily family, char32_t cp) const {
  return cp < kCodePoints && absent_[family == FontFamily::Monospace][cp];
}

void GlyphFaces::set_absent(FontFamily family, char32_t cp) {
  if (cp < kCodePoints) absent_[family == FontFamily::Monospace][cp] = true;
}

bool GlyphFaces::has(FontFamily family, char32_t cp) {
  if (known_absent(family, cp)) return false;
  ensure_rasteriser();
  for (const Source& s : sources(family)) {
    if (rasteriser_->has_glyph(s.id, cp)) return true;
  }
  set_absent(family, cp);
  return false;
}

std::optional<GlyphBitmap> GlyphFaces::render(FontFamily family, char32_t cp, float size, float ascent) {
  if (known_absent(family, cp)) return std::nullopt;
  ensure_rasteriser();
  for (const Source& s : sources(family)) {
    if (!rasteriser_->has_glyph(s.id, cp)) continue;
    std::optional<GlyphBitmap> glyph = rasteriser_->render(s.id, cp, size, ascent);
    // A face that has the character but fails to draw it ends the search, so the character is
    // marked absent and no later face is tried.
    if (!glyph) break;  // FreeType cannot draw it: asked for no more
    // The factor is negative, so the glyph moves up: round(-0.0333 × 30) = -1 pixel for a 30-pixel
    // font.
    if (s.fallback) glyph->y0 += std::round(kFallbackBaselineFactor * size);
    return glyph;
  }
  set_absent(family, cp);
  return std::nullopt;
}

}  // namespace kw
