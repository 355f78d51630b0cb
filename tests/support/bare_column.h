#pragma once

#include <imgui.h>

#include <functional>

#include "app/widgets/layout_scopes.h"

namespace kw::test {

// `body` inside an 800-point region at (24, 22) of a bare window.
inline void in_column(const std::function<void()>& body) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(880, 960));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("column", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::PopStyleVar();
  ImGui::SetCursorScreenPos(ImVec2(24, 22));
  {
    RegionScope region(824);
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
  }
  ImGui::End();
}

}  // namespace kw::test
