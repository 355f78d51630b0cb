#include "app/text/text_layout.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/platform/fonts/private_use_map.h"
#include "common/utf8_decode.h"
#include "common/utf8_encode.h"

namespace kw {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Decodes as ImGui does (a NUL is a character like any other). A sequence
// that is not valid UTF-8 takes as many bytes as it has non-zero ones among
// the four from its start, so one near `end` is decoded with the bytes that
// follow it in the text, `after`: only whether they are 0 matters.
unsigned int next_char(const char*& s, const char* end, std::string_view after = {}) {
  unsigned int c = static_cast<unsigned char>(*s);
  if (c < 0x80) {
    ++s;
    return c;
  }
  const auto left = static_cast<std::size_t>(end - s);
  if (left >= 4 || after.empty()) {
    s += ImTextCharFromUtf8(&c, s, end);
    return c;
  }
  char bytes[4];
  const std::size_t more = std::min(4 - left, after.size());
  std::copy_n(s, left, bytes);
  std::copy_n(after.data(), more, bytes + left);
  s += ImTextCharFromUtf8(&c, bytes, bytes + left + more);
  return c;
}

}  // namespace

// The loop of ImFont::RenderText and CalcTextSizeA (1.86), keeping where
// each line starts and ends instead of drawing: the same wrap positions, the
// same blanks skipped after a wrap, the same size.
TextLayout lay_out_text(const ImFont& font, float size, std::string_view text, float wrap_width) {
  TextLayout out;
  const float scale = size / font.FontSize;
  const bool wrap = wrap_width > 0.0f;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* s = begin;
  const char* eol = nullptr;
  const char* line_begin = begin;
  float line_width = 0.0f;
  std::vector<LineMark> marks;  // of the current line
  std::size_t chars = 0;

  const auto end_line = [&](const char* line_end) {
    out.lines.push_back(TextLine{static_cast<std::size_t>(line_begin - begin), static_cast<std::size_t>(line_end - begin)});
    if (static_cast<std::size_t>(line_end - line_begin) > kMarkedLineBytes) {
      out.marks.insert(out.marks.end(), marks.begin(), marks.end());
    }
    marks.clear();
    chars = 0;
    out.size.x = std::max(out.size.x, line_width);
    out.size.y += size;
    line_width = 0.0f;
  };

  while (s < end) {
    if (wrap) {
      if (eol == nullptr) {
        eol = font.CalcWordWrapPositionA(scale, s, end, wrap_width - line_width);
        if (eol == s) ++eol;  // too narrow for anything: one character
      }
      if (s >= eol) {
        end_line(s);
        eol = nullptr;
        while (s < end) {
          if (is_blank(*s)) {
            ++s;
          } else if (*s == '\n') {
            ++s;
            break;
          } else {
            break;
          }
        }
        line_begin = s;
        continue;
      }
    }
    const char* at = s;
    const unsigned int c = next_char(s, end);
    if (chars++ % kMarkEvery == 0) marks.push_back(LineMark{static_cast<std::size_t>(at - begin), line_width});
    if (c == '\n') {
      end_line(at);
      line_begin = s;
      continue;
    }
    if (c == '\r') continue;
    line_width += font.GetCharAdvance(static_cast<ImWchar>(c)) * scale;
  }
  // The last line is drawn even when empty; it counts in the height as
  // CalcTextSizeA counts it.
  const float last_width = line_width;
  const float height = out.size.y;
  end_line(s);
  if (!(last_width > 0.0f || height == 0.0f)) out.size.y = height;
  return out;
}

namespace {

// A character that the font book leaves out of the text it draws.
bool left_out(char32_t cp) {
  std::string one;
  append_utf8(one, cp);
  std::optional<std::string> drawn = text_for_drawing(one, [](char32_t) { return u'\uFFFD'; });
  return drawn && drawn->empty();
}

// Walks the drawn text and its original side by side: every character of
// the original gives one of the drawn text, or none.
class OffsetWalk {
 public:
  OffsetWalk(std::string_view drawn, std::string_view original) : drawn_(drawn), original_(original) {}

  // The byte of the original that matches byte `target` of the drawn text
  // (a character start, at or after the last one asked for).
  std::size_t to(std::size_t target) {
    while (d_ < target && d_ < drawn_.size() && o_ < original_.size()) {
      std::size_t o_next = o_, d_next = d_;
      const char32_t o = next_code_point(original_, o_next);
      const char32_t d = next_code_point(drawn_, d_next);
      o_ = o_next;
      if (o == d || !left_out(o)) d_ = d_next;
    }
    // Characters left out after it belong to the character before.
    while (o_ < original_.size()) {
      std::size_t o_next = o_;
      const char32_t o = next_code_point(original_, o_next);
      if (o < 0x80 || !left_out(o)) break;
      o_ = o_next;
    }
    return o_;
  }

 private:
  std::string_view drawn_, original_;
  std::size_t d_ = 0, o_ = 0;
};

}  // namespace

void move_offsets_to_original(TextLayout& layout, std::string_view drawn, std::string_view original) {
  if (drawn == original) return;
  OffsetWalk lines(drawn, original);
  for (TextLine& line : layout.lines) {
    line.begin = lines.to(line.begin);
    line.end = lines.to(line.end);
  }
  OffsetWalk marks(drawn, original);
  for (LineMark& mark : layout.marks) mark.offset = marks.to(mark.offset);
}

namespace {

// The glyph loop of ImFont::RenderText (1.86) for one line: calls
// visit(glyph, x1, y1, x2, y2, begin, end) for each visible glyph whose
// extent across meets the clip's, with its box and its character's bytes.
// `after` is what follows the line in the text (see next_char).
template <typename Visit>
void walk_line(const ImFont& font, float size, float x, float y, std::string_view drawn, std::string_view after,
               const ImVec4& clip, Visit&& visit) {
  const float scale = size / font.FontSize;
  const char* const begin = drawn.data();
  const char* s = begin;
  const char* const end = s + drawn.size();
  while (s < end) {
    // Past the clip's right edge by more than a glyph can reach back.
    if (x - 2.0f * size > clip.z) break;
    const char* const at = s;
    const unsigned int c = next_char(s, end, after);
    if (c == '\n' || c == '\r') continue;
    const ImFontGlyph* glyph = font.FindGlyph(static_cast<ImWchar>(c));
    if (glyph == nullptr) continue;
    if (glyph->Visible) {
      const float x1 = x + glyph->X0 * scale;
      const float x2 = x + glyph->X1 * scale;
      if (x1 <= clip.z && x2 >= clip.x) {
        // A broken sequence at the end may take bytes of `after`.
        visit(*glyph, x1, y + glyph->Y0 * scale, x2, y + glyph->Y1 * scale, static_cast<std::size_t>(at - begin),
              static_cast<std::size_t>(std::min(s, end) - begin));
      }
    }
    x += glyph->AdvanceX * scale;
  }
}

// Whether a glyph from y1 to y2 shows between the clip's top and bottom.
bool inside_down(float y1, float y2, const ImVec4& clip) { return y1 < clip.w && y2 > clip.y; }

void add_shown(std::vector<ByteRange>& shown, std::size_t begin, std::size_t end) {
  if (!shown.empty() && shown.back().end == begin) {
    shown.back().end = end;
  } else {
    shown.push_back(ByteRange{begin, end});
  }
}

}  // namespace

// Without RenderText's reservation of four vertices per byte of the whole text.
std::size_t draw_line(ImDrawList& draw_list, const ImFont& font, float size, float x, float y, std::string_view drawn,
                      std::string_view after, ImU32 colour, const ImVec4& clip, std::vector<ByteRange>* shown) {
  if ((colour & IM_COL32_A_MASK) == 0) return 0;
  const ImU32 untinted = colour | ~IM_COL32_A_MASK;
  std::size_t emitted = 0;
  walk_line(font, size, x, y, drawn, after, clip,
            [&](const ImFontGlyph& glyph, float x1, float y1, float x2, float y2, std::size_t begin, std::size_t end) {
              draw_list.PrimReserve(6, 4);
              draw_list.PrimRectUV(ImVec2(x1, y1), ImVec2(x2, y2), ImVec2(glyph.U0, glyph.V0),
                                   ImVec2(glyph.U1, glyph.V1), glyph.Colored ? untinted : colour);
              ++emitted;
              if (shown != nullptr && inside_down(y1, y2, clip)) add_shown(*shown, begin, end);
            });
  return emitted;
}

void shown_on_line(const ImFont& font, float size, float x, float y, std::string_view drawn, std::string_view after,
                   const ImVec4& clip, std::vector<ByteRange>& shown) {
  walk_line(font, size, x, y, drawn, after, clip,
            [&](const ImFontGlyph&, float, float y1, float, float y2, std::size_t begin, std::size_t end) {
              if (inside_down(y1, y2, clip)) add_shown(shown, begin, end);
            });
}

}  // namespace kw
