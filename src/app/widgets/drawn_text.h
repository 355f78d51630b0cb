#pragma once

#include <imgui.h>

#include <string_view>

#include "app/gui_context.h"
#include "app/platform/fonts/font_book.h"

namespace kw {

// Every text reaches ImGui through here: the font to draw it with, and the
// text as that font draws it.
DrawableText drawable(GuiContext& gui, std::string_view text, FontFamily family, float size);

// The glyphs of a text ImGui has just drawn at `pos` that show inside the
// window's clip count as drawn.
void note_drawn_item(GuiContext& gui, const DrawableText& drawn, std::string_view shown, ImVec2 pos,
                     float wrap_width, const ImVec4& clip);

}  // namespace kw
