#pragma once

#include <imgui.h>

#include <optional>
#include <string_view>

#include "app/gui_context.h"
#include "app/platform/fonts/font_book.h"
#include "app/widgets/palette.h"

namespace kw {

// Text labels at ImGui's cursor, sized in points.

// Built with named fields; the rest keep these defaults.
struct TextStyle {
  float size = kBodyTextSize;
  FontFamily family = FontFamily::Proportional;
  std::optional<Rgb> color = std::nullopt;  // own colour; wins over `strong`
  bool strong = false;  // without an own colour: BLACK instead of TEXT_DARK
  bool wrap = true;     // wrap at the region's right edge (false inside rows)
};

// The colour a text is drawn in.
Rgb text_color(const TextStyle& style);

// The size `text` takes in `style`; wrapped at `wrap_width` when > 0.
ImVec2 text_size(GuiContext& gui, std::string_view text, const TextStyle& style,
                 float wrap_width = 0.0f);

// A label at the cursor.
void label(GuiContext& gui, std::string_view text, const TextStyle& style = {});

// Height of one line of text in `style`.
float line_height(GuiContext& gui, const TextStyle& style);

}  // namespace kw
