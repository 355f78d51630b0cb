#pragma once

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app/gui_context.h"
#include "app/widgets/layout_scopes.h"
#include "app/widgets/palette.h"

namespace kw {

// Card buttons: radius 9, a fill that keeps its colour on hover and press.
struct ButtonLook {
  Rgb fill = WHITE;
  Rgb text = TEXT_DARK;
  std::optional<Rgb> stroke;  // 1 point
  ImVec2 min_size{0.0f, 0.0f};
  float rounding = 9.0f;
};
// Plain: WHITE, TEXT_DARK label, CARD_BORDER outline.
ButtonLook plain_button(ImVec2 min_size = {0.0f, 0.0f});
// Coloured: `fill` with a WHITE label, no outline of its own.
ButtonLook coloured_button(Rgb fill, ImVec2 min_size = {0.0f, 0.0f});

ImVec2 card_button_size(GuiContext& gui, std::string_view text, const ButtonLook& look);
// True in the frame in which the button is clicked (ImGui reports it at the
// release). The label is the button's ID within ImGui's ID stack: push an ID
// (ImGui::PushID) around each row whose button labels repeat.
bool card_button(GuiContext& gui, std::string_view text, const ButtonLook& look);

// ImGui's own button look (neutral grey, TEXT_DARK caption).
ImVec2 default_button_size(GuiContext& gui, std::string_view text);
bool default_button(GuiContext& gui, std::string_view text);

// A card button placed in a row from the right edge inwards.
struct RowButton {
  std::string_view text;
  ButtonLook look;
};

// The width the buttons take together, item spacing between them.
float row_buttons_width(GuiContext& gui, std::span<const RowButton> buttons);
// The height of the tallest button.
float row_buttons_height(GuiContext& gui, std::span<const RowButton> buttons);

// Places and draws the buttons from the row's right edge inwards, so the first
// sits at the edge; returns the index of the one clicked in this frame.
std::optional<std::size_t> place_buttons_right(GuiContext& gui, Row& row, std::span<const RowButton> buttons);

}  // namespace kw
