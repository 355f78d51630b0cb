#pragma once

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app/gui_context.h"
#include "app/widgets/buttons.h"
#include "app/widgets/layout_scopes.h"

namespace kw {

// What every card draws around its content: the frame, the heading, the box
// of an empty list.

// The frame of every card: margin 18, radius 16, WHITE, 1-point CARD_BORDER,
// spanning the whole width available.
FrameStyle card_frame_style();

template <typename Content>
void card_frame(GuiContext& gui, Content&& content) {
  Frame frame(gui, card_frame_style());
  content();
}

// A card's heading: title 18 points TEXT_DARK strong, subtitle 12 points TEXT_MUTED.
void draw_section_header(GuiContext& gui, std::string_view title, std::string_view subtitle);
ImVec2 section_header_size(GuiContext& gui, std::string_view title, std::string_view subtitle);

// The box of an empty list: SURFACE_SOFT, margin 12, radius 12, full width;
// the title TEXT_DARK strong at body size, the hint TEXT_MUTED small.
void draw_empty_state(GuiContext& gui, std::string_view title, std::string_view hint);

// A card's heading with buttons beside it: the heading on the left, the
// buttons from the right edge inwards, all centred vertically in one row.
std::optional<std::size_t> draw_section_header_row(GuiContext& gui, std::string_view title,
                                                   std::string_view subtitle,
                                                   std::span<const RowButton> buttons);

}  // namespace kw
