/*
 * Builds the chrome cards share: the card frame style, a two-line heading, the box of an empty
 * list and a heading row with buttons.
 */
#include "app/widgets/card_chrome.h"

#include <algorithm>

#include "app/widgets/labels.h"
#include "app/widgets/palette.h"

namespace kw {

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
  // Matches draw_section_header: the group stacks both labels with one item spacing between them.
  return ImVec2(std::max(a.x, b.x), a.y + ImGui::GetStyle().ItemSpacing.y + b.y);
}

void draw_empty_state(GuiContext& gui, std::string_view title, std::string_view hint) {
  FrameStyle style;
  style.margin = ImVec2(12.0f, 12.0f);
  style.rounding = 12.0f;
  style.fill = SURFACE_SOFT;
  // Both labels are drawn while frame is alive, inside the box.
  Frame frame(gui, style);
  label(gui, title, TextStyle{.size = kBodyTextSize, .color = TEXT_DARK, .strong = true});
  label(gui, hint, TextStyle{.size = kSmallTextSize, .color = TEXT_MUTED});
}

std::optional<std::size_t> draw_section_header_row(GuiContext& gui, std::string_view title,
                                                   std::string_view subtitle,
                                                   std::span<const RowButton> buttons) {
  ImVec2 header = section_header_size(gui, title, subtitle);
  // The row is as tall as the heading or the tallest button, whichever is more, so everything
  // centres in one height.
  Row row(std::max(header.y, row_buttons_height(gui, buttons)));
  // The heading's place is taken before it is drawn, and the buttons then fill in from the right.
  row.place_left(header);
  draw_section_header(gui, title, subtitle);
  return place_buttons_right(gui, row, buttons);
}

}  // namespace kw
