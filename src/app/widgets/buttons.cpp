/*
 * Draws card and default buttons through ImGui's ButtonEx in the font book's font, records each as
 * a trace item, and lays rows of buttons out from the right. Sizes come from the caption measured
 * at kButtonTextSize plus frame padding, so the size functions and the drawing functions agree as
 * long as both see the same style. After drawing, the caption ImGui rendered is placed and clipped
 * as ButtonEx places it, so only the glyphs that show are noted as drawn.
 */
#include "app/widgets/buttons.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app/widgets/drawn_text.h"
#include "app/widgets/labels.h"
#include "app/widgets/visuals.h"
#include "app/widgets/widget_trace.h"

namespace kw {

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

// Example: a 40x14 caption with padding (4, 3) gives 48x20; a min_size of (80, 0) makes it 80x20.
ImVec2 button_size_for(GuiContext& gui, std::string_view text, ImVec2 min_size) {
  TextStyle style;
  style.size = kButtonTextSize;
  ImVec2 t = text_size(gui, text, style);
  ImVec2 pad = ImGui::GetStyle().FramePadding;
  return ImVec2(std::max(min_size.x, t.x + 2 * pad.x), std::max(min_size.y, t.y + 2 * pad.y));
}

// The caption of the button ImGui has just drawn, placed and clipped as
// ButtonEx's RenderTextClipped does: one wider than the button is cut at the
// button's edges, and only what shows counts as drawn.
void note_button_caption(GuiContext& gui, const DrawableText& drawn, const std::string& label,
                         const ImVec4& window_clip) {
  // The label may be the mapped text plus "###" and the original, so the visible caption ends
  // where ImGui stops rendering.
  const std::string_view caption(label.c_str(), ImGui::FindRenderedTextEnd(label.c_str()) - label.c_str());
  const ImVec2 size = ImGui::CalcTextSize(label.c_str(), nullptr, true);
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImRect bb(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  const ImVec2 max(bb.Max.x - style.FramePadding.x, bb.Max.y - style.FramePadding.y);
  ImVec2 pos(bb.Min.x + style.FramePadding.x, bb.Min.y + style.FramePadding.y);
  // Tested on the padded start, before alignment moves it.
  const bool cut = pos.x + size.x >= bb.Max.x || pos.y + size.y >= bb.Max.y || pos.x < bb.Min.x || pos.y < bb.Min.y;
  const ImVec2 align = style.ButtonTextAlign;
  // Alignment shifts into the spare width, never left of the padding: with 100 points between
  // pos.x and max.x, a 60-point caption and align 0.5, pos.x moves right by 20.
  if (align.x > 0.0f) pos.x = std::max(pos.x, pos.x + (max.x - pos.x - size.x) * align.x);
  if (align.y > 0.0f) pos.y = std::max(pos.y, pos.y + (max.y - pos.y - size.y) * align.y);
  ImVec4 clip = window_clip;
  if (cut) {
    clip.x = std::max(clip.x, bb.Min.x);
    clip.y = std::max(clip.y, bb.Min.y);
    clip.z = std::min(clip.z, bb.Max.x);
    clip.w = std::min(clip.w, bb.Max.y);
  }
  note_drawn_item(gui, drawn, caption, pos, 0.0f, clip);
}

// The button's ID is its label within ImGui's ID stack: cards push an ID
// (ImGui::PushID) around each row whose labels repeat.
bool button_at_cursor(GuiContext& gui, std::string_view text, ImVec2 size) {
  DrawableText drawn = drawable(gui, text, FontFamily::Proportional, kButtonTextSize);
  // Pushed before ButtonEx so the button is measured and drawn in the drawable font, and popped
  // only after the caption is noted, which measures with the current font and its size.
  ImGui::PushFont(drawn.font);
  // The ID stays the original label's, whatever the drawn text.
  std::string label(text);
  if (drawn.mapped) label = *drawn.mapped + "###" + label;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Read before the button: a window that skips items draws no caption, so none is noted.
  const bool skipped = window->SkipItems;
  // The clip in force before the button, which the caption's clip is narrowed from.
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
  // Hover and press use the fill too, so the button never changes colour.
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(look.text));
  // A border colour is pushed even without a stroke so the six pops match; a border size of 0
  // hides it.
  ImGui::PushStyleColor(ImGuiCol_Border, to_vec4(look.stroke.value_or(CARD_BORDER)));
  ImGui::PushStyleColor(ImGuiCol_BorderShadow, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, look.rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, look.stroke ? 1.0f : 0.0f);
  // Taken before drawing, as the button moves the cursor on.
  ImVec2 pos = ImGui::GetCursorScreenPos();
  bool clicked = button_at_cursor(gui, text, size);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(6);
  TraceItem item;
  item.kind = TraceItem::Kind::Button;
  item.text = std::string(text);
  item.min = pos;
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
  item.color = BUTTON_GREY;
  item.text_color = TEXT_DARK;
  // The trace records ImGui's look; nothing is pushed for it.
  item.rounding = ImGui::GetStyle().FrameRounding;
  item.size = kButtonTextSize;
  trace(gui, std::move(item));
  return clicked;
}

float row_buttons_width(GuiContext& gui, std::span<const RowButton> buttons) {
  float width = 0.0f;
  for (const RowButton& b : buttons) width += card_button_size(gui, b.text, b.look).x;
  // The guard keeps size()-1 from wrapping for an empty span; three buttons 50, 60 and 70 wide
  // with spacing 8 give 196.
  if (!buttons.empty()) width += ImGui::GetStyle().ItemSpacing.x * static_cast<float>(buttons.size() - 1);
  return width;
}

float row_buttons_height(GuiContext& gui, std::span<const RowButton> buttons) {
  float height = 0.0f;
  for (const RowButton& b : buttons) height = std::max(height, card_button_size(gui, b.text, b.look).y);
  return height;
}

std::optional<std::size_t> place_buttons_right(GuiContext& gui, Row& row, std::span<const RowButton> buttons) {
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    row.place_right(card_button_size(gui, buttons[i].text, buttons[i].look));
    // Should two report a click, the later index wins.
    if (card_button(gui, buttons[i].text, buttons[i].look)) clicked = i;
  }
  return clicked;
}

}  // namespace kw
