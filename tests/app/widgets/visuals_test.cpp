/*
 * Checks that install_visuals writes the palette colours, three greys for the button states and
 * the item spacing into an ImGui style.
 */
#include "app/widgets/visuals.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

#include "app/widgets/palette.h"

namespace kw {
namespace {

TEST(Visuals, TheSixColoursButtonGreyAndSpacing) {
  // A context exists for the length of the call, but the style that is checked is a local one, not
  // the context's own.
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiStyle style;
  install_visuals(style);
  // Each float channel is scaled to 0–255 and rounded before comparing, so a stored 230/255
  // matches Rgb 230; alpha must be exactly opaque.
  const auto is = [](ImVec4 v, Rgb c) {
    return std::lround(v.x * 255) == c.r && std::lround(v.y * 255) == c.g && std::lround(v.z * 255) == c.b &&
           v.w == 1.0f;
  };
  EXPECT_TRUE(is(style.Colors[ImGuiCol_Text], TEXT_DARK));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_TextSelectedBg], ACCENT));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_FrameBg], CONTROL_BG));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_FrameBgHovered], CONTROL_HOVER_BG));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_FrameBgActive], ACCENT));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_Button], Rgb{230, 230, 230}));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_ButtonHovered], Rgb{220, 220, 220}));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_ButtonActive], Rgb{165, 165, 165}));
  EXPECT_FLOAT_EQ(style.ItemSpacing.x, 8.0f);
  EXPECT_FLOAT_EQ(style.ItemSpacing.y, 3.0f);
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace kw
