/*
 * Decides from the window's clip rectangle and cursor whether a list row is drawn, and reserves
 * the place of rows that are not.
 */
#include "app/widgets/list_rows.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace kw {

bool row_near_view(float height) {
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImRect& view = window->ClipRect;
  const float reach = view.GetHeight();
  const float top = window->DC.CursorPos.y;
  return top + height >= view.Min.y - reach && top <= view.Max.y + reach;
}

void keep_row_place(float height) { ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, height)); }

}  // namespace kw
