#pragma once

#include <imgui.h>

namespace kw {

// Builds `font`'s lookup tables from its glyphs. ImGui adds a tab glyph at
// each build unless the last glyph is one, and glyphs added since come after
// it: the old tab entries go first, so the glyphs hold one tab whatever the
// number of builds. The tables end at the highest code point other than the
// replacement character.
void index_glyphs(ImFont& font);

// Makes `c` draw as the fallback glyph until the tables are built again.
void hide_glyph(ImFont& font, ImWchar c);

}  // namespace kw
