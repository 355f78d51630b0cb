/*
 * Converts palette colours to ImGui's float colours and writes the window's colours and item
 * spacing over ImGui's light theme.
 */
#include "app/widgets/visuals.h"

#include "app/widgets/palette.h"

namespace kw {

// Each channel is divided by 255 and alpha is always 1: 13 becomes about 0.051.
ImVec4 to_vec4(Rgb c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f); }

void install_visuals(ImGuiStyle& style) {
  // Loaded first, so every colour not set below keeps the light theme's value.
  ImGui::StyleColorsLight(&style);
  ImVec4* colors = style.Colors;
  colors[ImGuiCol_Text] = to_vec4(TEXT_DARK);
  colors[ImGuiCol_TextSelectedBg] = to_vec4(ACCENT);
  colors[ImGuiCol_Header] = to_vec4(ACCENT);  // selected items
  colors[ImGuiCol_FrameBg] = to_vec4(CONTROL_BG);
  colors[ImGuiCol_FrameBgHovered] = to_vec4(CONTROL_HOVER_BG);
  colors[ImGuiCol_FrameBgActive] = to_vec4(ACCENT);
  colors[ImGuiCol_Button] = to_vec4(BUTTON_GREY);
  colors[ImGuiCol_ButtonHovered] = to_vec4(BUTTON_GREY_HOVER);
  colors[ImGuiCol_ButtonActive] = to_vec4(BUTTON_GREY_ACTIVE);
  style.ItemSpacing = ImVec2(8.0f, 3.0f);
}

}  // namespace kw
