/*
 * Lays out the text as ImGui would and walks each line that can reach the clip. Only the byte
 * ranges of visible glyphs are handed to the font book.
 */
#include "app/text/shown_glyphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/text/text_layout.h"

namespace kw {

void note_shown_glyphs(FontBook& fonts, const ImFont& font, float size, ImVec2 pos, std::string_view drawn,
                       float wrap_width, const ImVec4& clip) {
  // ASCII is always built; a text below the clip shows nothing.
  const bool all_ascii =
      std::none_of(drawn.begin(), drawn.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (all_ascii || pos.y > clip.w) return;
  const TextLayout layout = lay_out_text(font, size, drawn, wrap_width);
  const float x = std::floor(pos.x), y0 = std::floor(pos.y);
  std::vector<ByteRange> shown;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    // Each line sits one `size` below the last, starting from the floored position; for example,
    // at y0 100 and size 16 the third line is at 132.
    const float y = y0 + size * static_cast<float>(i);
    if (y > clip.w) break;
    if (y + 2.0f * size < clip.y) continue;  // no glyph reaches that far down
    const TextLine& line = layout.lines[i];
    const std::size_t first = shown.size();
    shown_on_line(font, size, x, y, drawn.substr(line.begin, line.end - line.begin), drawn.substr(line.end, 3), clip,
                  shown);
    // shown_on_line gives offsets within the line, so each new range is shifted by the line's
    // start to index `drawn`.
    for (std::size_t k = first; k < shown.size(); ++k) {
      shown[k].begin += line.begin;
      shown[k].end += line.begin;
    }
  }
  for (const ByteRange& r : shown) fonts.note_drawn(&font, drawn.substr(r.begin, r.end - r.begin));
}

}  // namespace kw
