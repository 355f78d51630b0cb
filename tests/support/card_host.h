#pragma once

#include <imgui.h>

#include <functional>

#include "app/main_column.h"
#include "app/widgets/layout_scopes.h"

namespace kw::test {

inline constexpr float kHostLeft = kColumnMargin;
inline constexpr float kHostTop = 22.0f;

// Draws one card as the column does: in a window over the whole display, in
// an 800-point column 24 points from the left and 22 from the top. Returns
// where the cursor stands after it.
inline ImVec2 host_card(const std::function<void()>& card) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::Begin("##card-host", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
  ImGui::PopStyleVar();
  ImGui::SetCursorScreenPos(ImVec2(kHostLeft, kHostTop));
  ImVec2 after;
  {
    RegionScope region(kHostLeft + kColumnWidth);
    ImGui::BeginGroup();
    card();
    after = ImGui::GetCursorScreenPos();
    ImGui::EndGroup();
  }
  ImGui::End();
  return after;
}

}  // namespace kw::test
