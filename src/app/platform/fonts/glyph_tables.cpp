#include "app/platform/fonts/glyph_tables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kw {

namespace {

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

void index_glyphs(ImFont& font) {
  ImFontGlyph* end = std::remove_if(font.Glyphs.begin(), font.Glyphs.end(),
                                    [](const ImFontGlyph& g) { return g.Codepoint == '\t'; });
  font.Glyphs.resize(static_cast<int>(end - font.Glyphs.begin()));
  font.BuildLookupTable();
  trim_lookup_tables(font);
}

void hide_glyph(ImFont& font, ImWchar c) {
  if (c < font.IndexLookup.Size) font.IndexLookup[c] = static_cast<ImWchar>(-1);
  if (c < font.IndexAdvanceX.Size) font.IndexAdvanceX[c] = font.FallbackAdvanceX;
}

}  // namespace kw
