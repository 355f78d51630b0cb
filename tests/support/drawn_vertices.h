#pragma once

// The vertices of the last frame's ImGui draw data, for tests that look at
// what would reach the screen: colours and the clipping of each.

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <vector>

#include "app/widgets/palette.h"

namespace kw::test {

struct DrawnVertex {
  ImVec2 pos;
  ImU32 col;
  ImVec4 clip;  // the clip rectangle of its draw command (x0, y0, x1, y1)
  ImVec2 uv;
};

// Every vertex that a triangle of the last rendered frame uses, in drawing
// order (a vertex shared by several triangles is listed for each).
inline std::vector<DrawnVertex> drawn_vertices() {
  std::vector<DrawnVertex> out;
  const ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr) return out;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr) continue;
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const ImDrawVert& v = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])];
        out.push_back(DrawnVertex{v.pos, v.col, cmd.ClipRect, v.uv});
      }
    }
  }
  return out;
}

// How far right the opaque vertices of these colours between y0 and y1 can
// show once clipped; -FLT_MAX when there are none.
inline float visible_right_end(std::initializer_list<Rgb> colours, float y0, float y1) {
  float right = -FLT_MAX;
  for (const DrawnVertex& v : drawn_vertices()) {
    if (v.pos.y < y0 || v.pos.y > y1) continue;
    for (Rgb c : colours) {
      if (v.col == packed(c)) right = std::max(right, std::min(v.pos.x, v.clip.z));
    }
  }
  return right;
}

}  // namespace kw::test
