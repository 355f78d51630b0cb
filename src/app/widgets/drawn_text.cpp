/*
 * Chooses the font and drawable form of each text and notes the glyphs of drawn items.
 */
#include "app/widgets/drawn_text.h"

#include "app/text/shown_glyphs.h"

namespace kw {

DrawableText drawable(GuiContext& gui, std::string_view text, FontFamily family, float size) {
  if (gui.fonts != nullptr) return gui.fonts->text(family, size, text);
  return DrawableText{ImGui::GetFont(), text, std::nullopt};
}

void note_drawn_item(GuiContext& gui, const DrawableText& drawn, std::string_view shown, ImVec2 pos,
                     float wrap_width, const ImVec4& clip) {
  // Nothing is noted without a font book or for an item clipped out of view.
  if (gui.fonts == nullptr || !ImGui::IsItemVisible()) return;
  note_shown_glyphs(*gui.fonts, *drawn.font, ImGui::GetFontSize(), pos, shown, wrap_width, clip);
}

}  // namespace kw
