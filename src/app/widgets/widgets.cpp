/*
 * Draws labels, frames, rows, section headers, buttons and images through ImGui. Each text first
 * goes through drawable(), which gives the font and the text as that font draws it; after drawing,
 * the glyphs that show inside the clip are reported to the context's font book when it has one.
 * Texts of 512 bytes or more bypass ImGui's text widget: their layout comes from gui.text_layouts
 * and only the lines and pieces near the clip are drawn. Labels, frames, buttons and images append
 * a TraceItem of what they drew when the context holds a trace. The layout scopes change window
 * state when built and restore or complete it when destroyed, so they must nest.
 */
#include "app/widgets/widgets.h"

#include <algorithm>
#include <cmath>

#include "app/platform/gl_blend.h"
#include "app/text/shown_glyphs.h"
#include "app/widgets/visuals.h"
#include "app/widgets/widget_trace.h"

namespace kw {

namespace {

// Every text reaches ImGui through here: the font to draw it with, and the
// text as that font draws it.
DrawableText drawable(GuiContext& gui, std::string_view text, FontFamily family, float size) {
  // Without a font book, ImGui's current font draws the text as given, with no mapped form.
  if (gui.fonts != nullptr) return gui.fonts->text(family, size, text);
  return DrawableText{ImGui::GetFont(), text, std::nullopt};
}

void trace(GuiContext& gui, TraceItem item) {
  if (gui.trace != nullptr) gui.trace->items.push_back(std::move(item));
}

ImVec2 floor2(ImVec2 v) { return ImVec2(std::floor(v.x), std::floor(v.y)); }

// Texts this long keep their layout from frame to frame and draw only what
// the clip shows: ImGui lays a text out whole in every frame and draws every
// glyph of a wrapped one into the draw list, whose indices are 16-bit.
constexpr std::size_t kKeptLayoutBytes = 512;
// The length is counted in bytes, so a text of fewer than 512 characters can still qualify.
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
  // The piece starts as the whole line at x 0; only lines longer than kMarkedLineBytes have marks
  // to narrow it.
  Piece piece{line.begin, line.end, 0.0f};
  if (line.end - line.begin > kMarkedLineBytes) {
    const auto by_offset = [](const LineMark& m, std::size_t offset) { return m.offset < offset; };
    // The binary searches need the marks ordered by offset and, within one line, by x; lo to hi
    // are this line's marks.
    auto lo = std::lower_bound(layout.marks.begin(), layout.marks.end(), line.begin, by_offset);
    auto hi = std::lower_bound(lo, layout.marks.end(), line.end, by_offset);
    const auto by_x = [](float x, const LineMark& m) { return x < m.x; };
    // The piece starts at the last mark at or left of `left`: with marks at x 0, 100 and 200 and
    // left 150, upper_bound finds 200 and the step back gives 100. With no such mark it starts at
    // the line's start.
    auto start = std::upper_bound(lo, hi, left, by_x);
    if (start != lo) {
      --start;
      piece.begin = start->offset;
      piece.x = start->x;
    }
    // The piece ends at the first mark right of `right`; with none, it runs to the line's end.
    auto stop = std::upper_bound(lo, hi, right, by_x);
    if (stop != hi) piece.end = std::max(piece.begin, stop->offset);
  }
  // Cut at 4096 bytes, then stepped back over UTF-8 continuation bytes (10xxxxxx), so the cut
  // falls at the start of a character.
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
  // Nothing is laid out or added in a window that skips its items.
  if (window->SkipItems) return;
  float wrap_width = 0.0f;
  // The wrap position matches the short-text path: cursor x plus the available width, at least 1
  // so a region of no width still gives a wrap position.
  if (style.wrap) {
    const float wrap_pos = ImGui::GetCursorPosX() + std::max(available_width(), 1.0f);
    wrap_width = ImGui::CalcWrapWidthForPos(window->DC.CursorPos, wrap_pos);
  }
  const TextLayoutCache::Entry& kept = gui.text_layouts.get(gui.fonts, text, style.family, style.size, wrap_width);
  const ImVec2 pos(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
  // The width is rounded up to whole points: 120.3 becomes 121, while 120.0 stays 120.
  const ImVec2 size(std::floor(kept.layout.size.x + 0.99999f), kept.layout.size.y);
  const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  // The space is taken before ItemAdd, so the cursor advances even when the item is out of view
  // and nothing is drawn.
  ImGui::ItemSize(size, 0.0f);
  if (!ImGui::ItemAdd(bb, 0)) return;

  ImDrawList& draw_list = *window->DrawList;
  // ImGui stores the clip as x, y for the top-left and z, w for the bottom-right.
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
    // The clip's horizontal span, made relative to the line's start and widened by `reach` on each
    // side.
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
    // The ranges are byte ranges within the drawn text, so they are cut from it rather than from
    // the original.
    for (const ByteRange& r : shown) gui.fonts->note_drawn(drawn.font, drawn.text().substr(r.begin, r.end - r.begin));
  }
}

// The glyphs of a text ImGui has just drawn at `pos` that show inside the
// window's clip count as drawn.
void note_drawn_item(GuiContext& gui, const DrawableText& drawn, std::string_view shown, ImVec2 pos,
                     float wrap_width, const ImVec4& clip) {
  // IsItemVisible refers to the item just drawn, so a clipped text notes no glyphs.
  if (gui.fonts == nullptr || !ImGui::IsItemVisible()) return;
  note_shown_glyphs(*gui.fonts, *drawn.font, ImGui::GetFontSize(), pos, shown, wrap_width, clip);
}

}  // namespace

Rgb text_color(const TextStyle& style) {
  // An own colour wins over `strong`.
  if (style.color) return *style.color;
  return style.strong ? BLACK : TEXT_DARK;
}

// The width from the cursor to the region's right edge, which RegionScope can narrow.
float available_width() { return ImGui::GetContentRegionAvail().x; }

float line_height(GuiContext& gui, const TextStyle& style) {
  // Fonts are baked at their size, so one line is the size itself.
  (void)gui;
  return style.size;
}

// A wrap width of zero or less means no wrapping.
ImVec2 text_size(GuiContext& gui, std::string_view text, const TextStyle& style, float wrap_width) {
  if (keeps_layout(text)) {
    const TextLayoutCache::Entry& kept =
        gui.text_layouts.get(gui.fonts, text, style.family, style.size, wrap_width > 0.0f ? wrap_width : 0.0f);
    // The height is at least one line, so an empty text still takes style.size.
    return ImVec2(kept.layout.size.x, std::max(kept.layout.size.y, style.size));
  }
  DrawableText drawn = drawable(gui, text, style.family, style.size);
  std::string_view shown = drawn.text();
  // FLT_MAX as the size limit leaves only the wrap width to break lines.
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
    // The pushes below are popped in reverse order at the end of this branch.
    ImGui::PushFont(drawn.font);
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(colour));
    // The wrap position is window-local x: the cursor's x plus the available width, at least 1.
    if (style.wrap) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(available_width(), 1.0f));
    // Where ImGui's TextEx puts the text, and how it wraps it.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 text_pos(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
    const float wrap_width =
        style.wrap ? ImGui::CalcWrapWidthForPos(window->DC.CursorPos, window->DC.TextWrapPos) : 0.0f;
    // In a skipped window TextUnformatted draws nothing, so no glyph is noted afterwards.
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

void add_space(float points) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The cursor carries the spacing after the last item, so the content extent is raised only to
  // the cursor minus that spacing.
  window->DC.CursorPos.y += points;
  float bottom = window->DC.CursorPos.y - ImGui::GetStyle().ItemSpacing.y;
  window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, bottom);
}

RegionScope::RegionScope(float right)
    : window_(ImGui::GetCurrentWindow()),
      content_right_(window_->ContentRegionRect.Max.x),
      work_right_(window_->WorkRect.Max.x) {
  // Both rectangles are narrowed, as ImGui reads region edges from either.
  window_->ContentRegionRect.Max.x = right;
  window_->WorkRect.Max.x = right;
}

RegionScope::~RegionScope() {
  window_->ContentRegionRect.Max.x = content_right_;
  window_->WorkRect.Max.x = work_right_;
}

Frame::Frame(GuiContext& gui, const FrameStyle& style)
    : gui_(gui), style_(style), start_(ImGui::GetCursorScreenPos()), outer_width_(available_width()) {
  // Content goes to channel 1, so the fill drawn into channel 0 at the end lies beneath it.
  splitter_.Split(ImGui::GetWindowDrawList(), 2);
  splitter_.SetCurrentChannel(ImGui::GetWindowDrawList(), 1);
  // With stretch, the margin is taken off the width at the start: x 40, available 300, margin 18
  // gives 322.
  float right = style_.stretch ? start_.x + outer_width_ - style_.margin.x
                               : ImGui::GetCurrentWindow()->ContentRegionRect.Max.x - style_.margin.x;
  region_.emplace(right);
  ImGui::SetCursorScreenPos(ImVec2(start_.x + style_.margin.x, start_.y + style_.margin.y));
  ImGui::BeginGroup();
  if (style_.min_content.x > 0.0f || style_.min_content.y > 0.0f) {
    // Reserve the minimum content size without moving the cursor.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Only the extent grows; the cursor stays put, so content still starts at the inner corner.
    ImVec2 p = window->DC.CursorPos;
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, p.x + style_.min_content.x);
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, p.y + style_.min_content.y);
  }
}

Frame::~Frame() {
  ImGui::EndGroup();
  // After EndGroup the group is the last item, and its maximum is the content's bottom-right.
  ImVec2 content_max = ImGui::GetItemRectMax();
  // Restored before the Dummy, so the frame is placed against the outer region.
  region_.reset();
  ImVec2 min = start_;
  ImVec2 max(style_.stretch ? start_.x + outer_width_ : content_max.x + style_.margin.x,
             content_max.y + style_.margin.y);
  ImDrawList* draw_list = ImGui::GetWindowDrawList();
  splitter_.SetCurrentChannel(draw_list, 0);
  // The far corner is rounded to the nearest pixel, the near corner down.
  ImVec2 a = floor2(min), b = floor2(ImVec2(max.x + 0.5f, max.y + 0.5f));
  if (ImGui::IsRectVisible(a, b)) {
    draw_list->AddRectFilled(a, b, packed(style_.fill), style_.rounding);
    if (style_.stroke) draw_list->AddRect(a, b, packed(*style_.stroke), style_.rounding, 0, 1.0f);
  }
  // Merge runs whether or not the fill was drawn, ending the split begun in the constructor.
  splitter_.Merge(draw_list);
  ImGui::SetCursorScreenPos(min);
  // The frame becomes one item, so what follows is placed below it with the item spacing.
  ImGui::Dummy(ImVec2(max.x - min.x, max.y - min.y));
  TraceItem item;
  item.kind = TraceItem::Kind::Frame;
  item.min = min;
  item.max = max;
  item.color = style_.fill;
  item.stroke = style_.stroke;
  item.rounding = style_.rounding;
  trace(gui_, std::move(item));
}

// The card look: margins 18, rounding 16, white fill, CARD_BORDER stroke, full width.
FrameStyle card_frame_style() {
  FrameStyle style;
  style.margin = ImVec2(18.0f, 18.0f);
  style.rounding = 16.0f;
  style.fill = WHITE;
  style.stroke = CARD_BORDER;
  style.stretch = true;
  return style;
}

namespace {

// Designated initializers must follow the fields' declaration order: size, family, color, strong.
TextStyle header_title_style() { return TextStyle{.size = kHeadingTextSize, .color = TEXT_DARK, .strong = true}; }
TextStyle header_subtitle_style() { return TextStyle{.size = 12.0f, .color = TEXT_MUTED}; }

}  // namespace

void draw_section_header(GuiContext& gui, std::string_view title, std::string_view subtitle) {
  ImGui::BeginGroup();
  label(gui, title, header_title_style());
  label(gui, subtitle, header_subtitle_style());
  ImGui::EndGroup();
}

ImVec2 section_header_size(GuiContext& gui, std::string_view title, std::string_view subtitle) {
  ImVec2 a = text_size(gui, title, header_title_style());
  ImVec2 b = text_size(gui, subtitle, header_subtitle_style());
  // Matches the two labels of draw_section_header, which ImGui separates by the item spacing: 20 +
  // 3 + 12 = 35 for a title 20 tall and a subtitle 12 tall.
  return ImVec2(std::max(a.x, b.x), a.y + ImGui::GetStyle().ItemSpacing.y + b.y);
}

void draw_empty_state(GuiContext& gui, std::string_view title, std::string_view hint) {
  FrameStyle style;
  style.margin = ImVec2(12.0f, 12.0f);
  style.rounding = 12.0f;
  style.fill = SURFACE_SOFT;
  // The frame lives to the end of the function, so both labels are its content; its destructor
  // draws the fill under them.
  Frame frame(gui, style);
  label(gui, title, TextStyle{.size = kBodyTextSize, .color = TEXT_DARK, .strong = true});
  label(gui, hint, TextStyle{.size = kSmallTextSize, .color = TEXT_MUTED});
}

ButtonLook plain_button(ImVec2 min_size) {
  ButtonLook look;
  look.fill = WHITE;
  look.text = TEXT_DARK;
  look.stroke = CARD_BORDER;
  look.min_size = min_size;
  return look;
}

ButtonLook coloured_button(Rgb fill, ImVec2 min_size) {
  ButtonLook look;
  look.fill = fill;
  look.text = WHITE;
  look.min_size = min_size;
  return look;
}

namespace {

ImVec2 button_size_for(GuiContext& gui, std::string_view text, ImVec2 min_size) {
  TextStyle style;
  style.size = kButtonTextSize;
  ImVec2 t = text_size(gui, text, style);
  ImVec2 pad = ImGui::GetStyle().FramePadding;
  // The text plus frame padding on each side, at least min_size: text 60 x 14 with padding 4 x 3
  // gives 68 x 20, and min_size (80, 0) makes it 80 x 20.
  return ImVec2(std::max(min_size.x, t.x + 2 * pad.x), std::max(min_size.y, t.y + 2 * pad.y));
}

// The caption of the button ImGui has just drawn, placed and clipped as
// ButtonEx's RenderTextClipped does: one wider than the button is cut at the
// button's edges, and only what shows counts as drawn.
void note_button_caption(GuiContext& gui, const DrawableText& drawn, const std::string& label,
                         const ImVec4& window_clip) {
  // FindRenderedTextEnd stops at "##", so an ID suffix is left out of the caption, as the size
  // below also leaves it out.
  const std::string_view caption(label.c_str(), ImGui::FindRenderedTextEnd(label.c_str()) - label.c_str());
  const ImVec2 size = ImGui::CalcTextSize(label.c_str(), nullptr, true);
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImRect bb(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  const ImVec2 max(bb.Max.x - style.FramePadding.x, bb.Max.y - style.FramePadding.y);
  ImVec2 pos(bb.Min.x + style.FramePadding.x, bb.Min.y + style.FramePadding.y);
  // The same test decides whether the caption is clipped to the button or only to the window.
  const bool cut = pos.x + size.x >= bb.Max.x || pos.y + size.y >= bb.Max.y || pos.x < bb.Min.x || pos.y < bb.Min.y;
  const ImVec2 align = style.ButtonTextAlign;
  // Alignment shifts the caption within the padded box: align.x 0.5, box 100 wide, text 60 moves
  // it right by 20.
  if (align.x > 0.0f) pos.x = std::max(pos.x, pos.x + (max.x - pos.x - size.x) * align.x);
  if (align.y > 0.0f) pos.y = std::max(pos.y, pos.y + (max.y - pos.y - size.y) * align.y);
  ImVec4 clip = window_clip;
  if (cut) {
    clip.x = std::max(clip.x, bb.Min.x);
    clip.y = std::max(clip.y, bb.Min.y);
    clip.z = std::min(clip.z, bb.Max.x);
    clip.w = std::min(clip.w, bb.Max.y);
  }
  // Captions do not wrap, hence a wrap width of 0.
  note_drawn_item(gui, drawn, caption, pos, 0.0f, clip);
}

// The button's ID is its label within ImGui's ID stack: cards push an ID
// (ImGui::PushID) around each row whose labels repeat.
bool button_at_cursor(GuiContext& gui, std::string_view text, ImVec2 size) {
  DrawableText drawn = drawable(gui, text, FontFamily::Proportional, kButtonTextSize);
  ImGui::PushFont(drawn.font);
  // The ID stays the original label's, whatever the drawn text.
  std::string label(text);
  // ImGui hashes only what follows "###", so the ID comes from the given text while the mapped
  // text is what shows: "Save" mapped to M becomes "M###Save".
  if (drawn.mapped) label = *drawn.mapped + "###" + label;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const bool skipped = window->SkipItems;
  // The window's clip before the button; note_button_caption narrows it to the button when the
  // caption overflows.
  const ImVec4 window_clip = window->DrawList->_CmdHeader.ClipRect;
  bool clicked = ImGui::ButtonEx(label.c_str(), size, ImGuiButtonFlags_None);
  if (!skipped) note_button_caption(gui, drawn, label, window_clip);
  ImGui::PopFont();
  return clicked;
}

}  // namespace

ImVec2 card_button_size(GuiContext& gui, std::string_view text, const ButtonLook& look) {
  return button_size_for(gui, text, look.min_size);
}

bool card_button(GuiContext& gui, std::string_view text, const ButtonLook& look) {
  ImVec2 size = card_button_size(gui, text, look);
  ImVec4 fill = to_vec4(look.fill);
  ImGui::PushStyleColor(ImGuiCol_Button, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(look.text));
  // Without a stroke the border size is 0, so this fallback colour never shows.
  ImGui::PushStyleColor(ImGuiCol_Border, to_vec4(look.stroke.value_or(CARD_BORDER)));
  ImGui::PushStyleColor(ImGuiCol_BorderShadow, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, look.rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, look.stroke ? 1.0f : 0.0f);
  ImVec2 pos = ImGui::GetCursorScreenPos();
  bool clicked = button_at_cursor(gui, text, size);
  ImGui::PopStyleVar(2);
  // The counts match the pushes above: two style values, six colours.
  ImGui::PopStyleColor(6);
  TraceItem item;
  item.kind = TraceItem::Kind::Button;
  item.text = std::string(text);
  item.min = pos;
  // The traced rectangle comes from the computed size, not from ImGui's item rectangle.
  item.max = ImVec2(pos.x + size.x, pos.y + size.y);
  item.color = look.fill;
  item.text_color = look.text;
  item.stroke = look.stroke;
  item.rounding = look.rounding;
  item.size = kButtonTextSize;
  trace(gui, std::move(item));
  return clicked;
}

ImVec2 default_button_size(GuiContext& gui, std::string_view text) {
  return button_size_for(gui, text, ImVec2(0.0f, 0.0f));
}

bool default_button(GuiContext& gui, std::string_view text) {
  ImVec2 size = default_button_size(gui, text);
  ImVec2 pos = ImGui::GetCursorScreenPos();
  bool clicked = button_at_cursor(gui, text, size);
  TraceItem item;
  item.kind = TraceItem::Kind::Button;
  item.text = std::string(text);
  item.min = pos;
  item.max = ImVec2(pos.x + size.x, pos.y + size.y);
  // No colours are pushed, so the button shows the style's own button and text colours; the trace
  // records those install_visuals sets.
  item.color = BUTTON_GREY;
  item.text_color = TEXT_DARK;
  item.rounding = ImGui::GetStyle().FrameRounding;
  item.size = kButtonTextSize;
  trace(gui, std::move(item));
  return clicked;
}

namespace {

void trace_image(GuiContext& gui, ImTextureID texture, ImVec2 pos, ImVec2 size) {
  TraceItem item;
  item.kind = TraceItem::Kind::Image;
  item.min = pos;
  item.max = ImVec2(pos.x + size.x, pos.y + size.y);
  item.texture = texture;
  trace(gui, std::move(item));
}

}  // namespace

void premultiplied_image(GuiContext& gui, ImTextureID texture, ImVec2 size) {
  ImVec2 pos = ImGui::GetCursorScreenPos();
  ImDrawList* draw_list = ImGui::GetWindowDrawList();
  // The image's draw command sits between the two callbacks; ImDrawCallback_ResetRenderState has
  // the backend restore its render state, so only this image is drawn under the first callback.
  draw_list->AddCallback(premultiplied_blend_callback, nullptr);
  ImGui::Image(texture, size);
  draw_list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  trace_image(gui, texture, pos, size);
}

void image(GuiContext& gui, ImTextureID texture, ImVec2 size) {
  ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Image(texture, size);
  trace_image(gui, texture, pos, size);
}

ClipRightScope::ClipRightScope(float right) {
  // The third argument intersects the new rectangle with the clip already in force.
  ImGui::PushClipRect(ImVec2(-FLT_MAX, -FLT_MAX), ImVec2(right, FLT_MAX), true);
}

ClipRightScope::~ClipRightScope() { ImGui::PopClipRect(); }

Row::Row(float height)
    : top_(ImGui::GetCursorScreenPos()),
      height_(height),
      left_(top_.x),
      right_(top_.x + available_width()),
      spacing_(ImGui::GetStyle().ItemSpacing.x) {}

void Row::place_left(ImVec2 size) {
  // Centred with a whole-point offset: row 30, item 17 gives 6.
  ImGui::SetCursorScreenPos(ImVec2(left_, top_.y + std::floor((height_ - size.y) * 0.5f)));
  left_ += size.x + spacing_;
}

void Row::place_right(ImVec2 size) {
  right_ -= size.x;
  ImGui::SetCursorScreenPos(ImVec2(right_, top_.y + std::floor((height_ - size.y) * 0.5f)));
  // The spacing is taken after the item, so the next right-placed item ends one spacing to its
  // left.
  right_ -= spacing_;
}

Row::~Row() {
  ImGui::SetCursorScreenPos(top_);
  // A zero-wide item of the row's height moves the cursor below the row.
  ImGui::Dummy(ImVec2(0.0f, height_));
}

float row_buttons_width(GuiContext& gui, std::span<const RowButton> buttons) {
  float width = 0.0f;
  for (const RowButton& b : buttons) width += card_button_size(gui, b.text, b.look).x;
  // Spacing only between buttons: widths 60, 70 and 80 with spacing 8 give 226; no buttons give 0.
  if (!buttons.empty()) width += ImGui::GetStyle().ItemSpacing.x * static_cast<float>(buttons.size() - 1);
  return width;
}

float row_buttons_height(GuiContext& gui, std::span<const RowButton> buttons) {
  float height = 0.0f;
  // The tallest button's height; no buttons give 0.
  for (const RowButton& b : buttons) height = std::max(height, card_button_size(gui, b.text, b.look).y);
  return height;
}

std::optional<std::size_t> place_buttons_right(GuiContext& gui, Row& row, std::span<const RowButton> buttons) {
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Placed from the right edge inwards, so buttons[0] ends up rightmost; if several report a
    // click, the last index wins.
    row.place_right(card_button_size(gui, buttons[i].text, buttons[i].look));
    if (card_button(gui, buttons[i].text, buttons[i].look)) clicked = i;
  }
  return clicked;
}

std::optional<std::size_t> draw_section_header_row(GuiContext& gui, std::string_view title,
                                                   std::string_view subtitle,
                                                   std::span<const RowButton> buttons) {
  ImVec2 header = section_header_size(gui, title, subtitle);
  // The row is as tall as the taller of the header and the buttons; nothing clips the header where
  // the buttons begin.
  Row row(std::max(header.y, row_buttons_height(gui, buttons)));
  row.place_left(header);
  draw_section_header(gui, title, subtitle);
  return place_buttons_right(gui, row, buttons);
}

}  // namespace kw
