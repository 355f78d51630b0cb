#include "app/widgets/labels.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/text/text_layout.h"
#include "app/widgets/drawn_text.h"
#include "app/widgets/layout_scopes.h"
#include "app/widgets/visuals.h"
#include "app/widgets/widget_trace.h"

namespace kw {

namespace {

// Texts this long keep their layout from frame to frame and draw only what
// the clip shows: ImGui lays a text out whole in every frame and draws every
// glyph of a wrapped one into the draw list, whose indices are 16-bit.
constexpr std::size_t kKeptLayoutBytes = 512;
bool keeps_layout(std::string_view text) { return text.size() >= kKeptLayoutBytes; }

// At most this much of one line is mapped and drawn in a frame, whatever
// its characters (a run of zero-width ones never reaches the clip's edge).
constexpr std::size_t kMaxDrawnPieceBytes = 4096;

struct Piece {
  std::size_t begin = 0, end = 0;
  float x = 0.0f;  // of `begin`, from the line's start
};

// The part of `line` that can show between `left` and `right` (x from the
// line's start), from the marks of a long line.
Piece visible_piece(const TextLayout& layout, const TextLine& line, float left, float right, std::string_view text) {
  Piece piece{line.begin, line.end, 0.0f};
  if (line.end - line.begin > kMarkedLineBytes) {
    const auto by_offset = [](const LineMark& m, std::size_t offset) { return m.offset < offset; };
    auto lo = std::lower_bound(layout.marks.begin(), layout.marks.end(), line.begin, by_offset);
    auto hi = std::lower_bound(lo, layout.marks.end(), line.end, by_offset);
    const auto by_x = [](float x, const LineMark& m) { return x < m.x; };
    auto start = std::upper_bound(lo, hi, left, by_x);
    if (start != lo) {
      --start;
      piece.begin = start->offset;
      piece.x = start->x;
    }
    auto stop = std::upper_bound(lo, hi, right, by_x);
    if (stop != hi) piece.end = std::max(piece.begin, stop->offset);
  }
  if (piece.end - piece.begin > kMaxDrawnPieceBytes) {
    piece.end = piece.begin + kMaxDrawnPieceBytes;
    while (piece.end > piece.begin && (static_cast<unsigned char>(text[piece.end]) & 0xC0) == 0x80) --piece.end;
  }
  return piece;
}

// A label of a long text, laid out and sized as ImGui's TextEx would (the
// same lines, the same item), drawing only the lines and glyphs in view.
void kept_layout_text(GuiContext& gui, std::string_view text, const TextStyle& style) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return;
  float wrap_width = 0.0f;
  if (style.wrap) {
    const float wrap_pos = ImGui::GetCursorPosX() + std::max(available_width(), 1.0f);
    wrap_width = ImGui::CalcWrapWidthForPos(window->DC.CursorPos, wrap_pos);
  }
  const TextLayoutCache::Entry& kept = gui.text_layouts.get(gui.fonts, text, style.family, style.size, wrap_width);
  const ImVec2 pos(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
  const ImVec2 size(std::floor(kept.layout.size.x + 0.99999f), kept.layout.size.y);
  const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(size, 0.0f);
  if (!ImGui::ItemAdd(bb, 0)) return;

  ImDrawList& draw_list = *window->DrawList;
  const ImVec4 clip = draw_list._CmdHeader.ClipRect;
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  const float line_height = style.size;
  const float x0 = std::floor(pos.x), y0 = std::floor(pos.y);
  const std::vector<TextLine>& lines = kept.layout.lines;
  if (clip.w < y0) return;
  std::size_t first = clip.y > y0 ? static_cast<std::size_t>((clip.y - y0) / line_height) : 0;
  first = first > 0 ? first - 1 : 0;
  const std::size_t last = std::min(lines.size(), static_cast<std::size_t>((clip.w - y0) / line_height) + 2);
  const float reach = 2.0f * style.size;  // how far a glyph may stand out of its advance
  std::vector<ByteRange> shown;
  for (std::size_t i = first; i < last; ++i) {
    const Piece piece = visible_piece(kept.layout, lines[i], clip.x - x0 - reach, clip.z - x0 + reach, text);
    if (piece.end == piece.begin) continue;
    DrawableText drawn = drawable(gui, text.substr(piece.begin, piece.end - piece.begin), style.family, style.size);
    // The lines drawn beside the view and the glyphs past its edges bake
    // nothing. What follows the piece as it is, not as drawn: only its
    // zeros count.
    shown.clear();
    draw_line(draw_list, *drawn.font, style.size, x0 + piece.x, y0 + line_height * static_cast<float>(i),
              drawn.text(), text.substr(piece.end, 3), colour, clip, &shown);
    if (gui.fonts == nullptr) continue;
    for (const ByteRange& r : shown) gui.fonts->note_drawn(drawn.font, drawn.text().substr(r.begin, r.end - r.begin));
  }
}

}  // namespace

Rgb text_color(const TextStyle& style) {
  if (style.color) return *style.color;
  return style.strong ? BLACK : TEXT_DARK;
}

float line_height(GuiContext& gui, const TextStyle& style) {
  // Fonts are baked at their size, so one line is the size itself.
  (void)gui;
  return style.size;
}

ImVec2 text_size(GuiContext& gui, std::string_view text, const TextStyle& style, float wrap_width) {
  if (keeps_layout(text)) {
    const TextLayoutCache::Entry& kept =
        gui.text_layouts.get(gui.fonts, text, style.family, style.size, wrap_width > 0.0f ? wrap_width : 0.0f);
    return ImVec2(kept.layout.size.x, std::max(kept.layout.size.y, style.size));
  }
  DrawableText drawn = drawable(gui, text, style.family, style.size);
  std::string_view shown = drawn.text();
  ImVec2 size = drawn.font->CalcTextSizeA(style.size, FLT_MAX, wrap_width > 0.0f ? wrap_width : 0.0f, shown.data(),
                                          shown.data() + shown.size());
  size.y = std::max(size.y, style.size);
  return size;
}

void label(GuiContext& gui, std::string_view text, const TextStyle& style) {
  Rgb colour = text_color(style);
  ImVec2 pos = ImGui::GetCursorScreenPos();
  if (keeps_layout(text)) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(colour));
    kept_layout_text(gui, text, style);
    ImGui::PopStyleColor();
  } else {
    DrawableText drawn = drawable(gui, text, style.family, style.size);
    std::string_view shown = drawn.text();
    ImGui::PushFont(drawn.font);
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(colour));
    if (style.wrap) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(available_width(), 1.0f));
    // Where ImGui's TextEx puts the text, and how it wraps it.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 text_pos(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
    const float wrap_width =
        style.wrap ? ImGui::CalcWrapWidthForPos(window->DC.CursorPos, window->DC.TextWrapPos) : 0.0f;
    const bool skipped = window->SkipItems;
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    if (!skipped) note_drawn_item(gui, drawn, shown, text_pos, wrap_width, window->DrawList->_CmdHeader.ClipRect);
    if (style.wrap) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  if (gui.trace == nullptr) return;  // the copy below costs as much as a long text
  TraceItem item;
  item.kind = TraceItem::Kind::Text;
  item.text = std::string(text);
  item.min = pos;
  item.max = ImGui::GetItemRectMax();
  item.color = colour;
  item.size = style.size;
  item.family = style.family;
  trace(gui, std::move(item));
}

}  // namespace kw
