#pragma once

#include <imgui.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace kw {

// One line of a laid-out text: bytes [begin, end) of the text, without the
// line break and without the blanks a wrap skips.
struct TextLine {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// A character inside a long line: the byte it starts at and its x from the
// line's start, so a view can start drawing there.
struct LineMark {
  std::size_t offset = 0;
  float x = 0.0f;
};

// A text broken into lines and measured as ImGui breaks, measures and draws
// it (ImFont::CalcTextSizeA and RenderText of 1.86).
struct TextLayout {
  std::vector<TextLine> lines;
  std::vector<LineMark> marks;  // in lines longer than kMarkedLineBytes, by offset
  ImVec2 size{0.0f, 0.0f};      // CalcTextSizeA's size
};

// Lines longer than this carry a mark every kMarkEvery characters.
inline constexpr std::size_t kMarkedLineBytes = 256;
inline constexpr std::size_t kMarkEvery = 32;

// `text` (as the font draws it) at `size` points, wrapped at `wrap_width`
// when it is above 0.
TextLayout lay_out_text(const ImFont& font, float size, std::string_view text, float wrap_width);

// Moves the layout's offsets from bytes of `drawn` (what the font book made of
// `original` for drawing) to the matching bytes of `original`.
void move_offsets_to_original(TextLayout& layout, std::string_view drawn, std::string_view original);

// Bytes [begin, end) of a drawn text.
struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Draws `drawn`, one line of a layout (or a piece of one), with its left
// end at x and its top at y (x and y as RenderText has them: the item's
// floored corner plus the advances), only the glyphs that `clip` can show
// (x0, y0, x1, y1). `after` is what follows it in the text (3 bytes are
// enough): ImGui decodes a broken sequence at the line's end with them.
// Returns how many glyphs it emitted. With `shown`, appends the characters
// whose glyphs land inside the clip (see shown_on_line).
std::size_t draw_line(ImDrawList& draw_list, const ImFont& font, float size, float x, float y, std::string_view drawn,
                      std::string_view after, ImU32 colour, const ImVec4& clip,
                      std::vector<ByteRange>* shown = nullptr);

// The characters of one line placed as draw_line (and ImGui's RenderText)
// place them whose glyphs land inside `clip`, across and down: appended to
// `shown` as byte ranges of `drawn`, neighbours joined.
void shown_on_line(const ImFont& font, float size, float x, float y, std::string_view drawn, std::string_view after,
                   const ImVec4& clip, std::vector<ByteRange>& shown);

}  // namespace kw
