#pragma once

#include <imgui.h>

#include <string_view>

#include "app/platform/fonts/font_book.h"

namespace kw {

// Counts as drawn in this frame the glyphs of `drawn` (a text the font book
// made for `font`) that show inside `clip` (x0, y0, x1, y1) when ImGui's
// RenderText draws it at `pos` at `size` points, wrapped at `wrap_width`
// when above 0. Glyphs clipped away, or of a text out of view, take no cell
// of the glyph cache.
void note_shown_glyphs(FontBook& fonts, const ImFont& font, float size, ImVec2 pos, std::string_view drawn,
                       float wrap_width, const ImVec4& clip);

}  // namespace kw
