#include "app/font_book.h"

#include <imgui_freetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/utf8_decode.h"

namespace kw {

namespace {

// Characters baked from the start: Latin-1, the general punctuation the
// window's own texts use, and the replacement character.
constexpr ImWchar kBaseRanges[] = {0x0020, 0x00FF, 0x2010, 0x203A, 0xFFFD, 0xFFFD};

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

}  // namespace

FontBook::FontBook(FontBytes proportional, FontBytes monospace)
    : proportional_(proportional), monospace_(monospace), wanted_(0x10000), baked_(0x10000) {
  for (std::size_t i = 0; i + 1 < std::size(kBaseRanges); i += 2) {
    for (unsigned c = kBaseRanges[i]; c <= kBaseRanges[i + 1]; ++c) wanted_[c] = true;
  }
  for (const auto& p : kPreloaded) fonts_.emplace(key_for(p.family, p.size), nullptr);
}

void FontBook::add_fallback(std::unique_ptr<const FileBytes> bytes) {
  fallback_ = std::move(bytes);
  // Only an atlas that needs more than the base set would take it in.
  if (beyond_base_) dirty_ = true;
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

void FontBook::note_text(std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      ++pos;  // ASCII is always baked
      continue;
    }
    char32_t cp = next_code_point(utf8, pos);
    if (cp > 0xFFFF) cp = 0xFFFD;  // ImGui's characters are 16-bit here
    if (!wanted_[cp]) {
      wanted_[cp] = true;
      beyond_base_ = true;  // everything in the base set is wanted from the start
      dirty_ = true;
    }
  }
}

std::vector<ImWchar> FontBook::glyph_ranges() const {
  std::vector<ImWchar> ranges;
  unsigned c = 1;
  while (c < 0x10000) {
    if (!wanted_[c]) {
      ++c;
      continue;
    }
    unsigned start = c;
    while (c + 1 < 0x10000 && wanted_[c + 1]) ++c;
    ranges.push_back(static_cast<ImWchar>(start));
    ranges.push_back(static_cast<ImWchar>(c));
    ++c;
  }
  ranges.push_back(0);
  return ranges;
}

bool FontBook::build(ImFontAtlas& atlas, bool with_fallback) {
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight | ImFontAtlasFlags_NoMouseCursors;
  atlas.TexDesiredWidth = 1024;

  const auto add = [&](FontBytes bytes, float size, bool merge, int face, float offset_y) {
    ImFontConfig cfg;
    // "Owned" keeps ImGui from copying the bytes; the flag is cleared again
    // once the build is done, so the atlas never frees them either.
    cfg.FontDataOwnedByAtlas = true;
    cfg.MergeMode = merge;
    cfg.FontNo = face;
    cfg.GlyphOffset.y = offset_y;
    cfg.OversampleH = cfg.OversampleV = 1;
    return atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data),
                                      static_cast<int>(bytes.size), size, &cfg, ranges_.data());
  };

  // Order: the body size first, so that it is ImGui's default font.
  std::vector<Key> order;
  Key body = key_for(FontFamily::Proportional, kBodyTextSize);
  order.push_back(body);
  for (const auto& [k, font] : fonts_) {
    if (k != body) order.push_back(k);
  }
  std::vector<std::pair<Key, ImFont*>> built;
  for (const Key& k : order) {
    float size = k.second / 100.0f;
    bool mono = k.first == FontFamily::Monospace;
    ImFont* font = add(mono ? monospace_ : proportional_, size, false, 0, 0.0f);
    if (mono) add(proportional_, size, true, 0, 0.0f);
    // The fallback only joins once a text needs more than the base set:
    // parsing the large collection for every size costs time and memory.
    if (with_fallback && fallback_ && beyond_base_) {
      add(FontBytes{fallback_->data(), fallback_->size()}, size, true, 0,
          std::round(kFallbackBaselineFactor * size));
    }
    built.emplace_back(k, font);
  }
  bool ok = atlas.Build();
  for (ImFontConfig& cfg : atlas.ConfigData) cfg.FontDataOwnedByAtlas = false;
  if (!ok) return false;
  for (ImFont* font : atlas.Fonts) trim_lookup_tables(*font);
  for (auto& [k, font] : built) fonts_[k] = font;
  return true;
}

bool FontBook::rebuild_if_needed(ImFontAtlas& atlas) {
  if (!dirty_) return false;
  ranges_ = glyph_ranges();
  if (!build(atlas, true)) {
    // A fallback that FreeType cannot use: go on without it.
    if (fallback_) {
      fallback_.reset();
      build(atlas, false);
    }
  }
  baked_ = wanted_;
  dirty_ = false;
  return true;
}

}  // namespace kw
