#include "app/platform/layout_watch.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

namespace kw {

namespace {

bool same(ImVec2 a, ImVec2 b) { return a.x == b.x && a.y == b.y; }

// Hidden for a frame while ImGui measures it (a new window, a popup opening
// again), or a scroll that the next frame applies.
bool settling(const ImGuiWindow& w) {
  return w.HiddenFramesCannotSkipItems > 0 || w.HiddenFramesForRenderOnly > 0 || w.ScrollTarget.x != FLT_MAX ||
         w.ScrollTarget.y != FLT_MAX;
}

}  // namespace

bool LayoutWatch::WindowLayout::operator==(const WindowLayout& o) const {
  return id == o.id && same(pos, o.pos) && same(size, o.size) && same(content, o.content) &&
         same(content_ideal, o.content_ideal) && same(content_max, o.content_max) &&
         same(ideal_max, o.ideal_max) && same(scroll, o.scroll) && same(scroll_max, o.scroll_max) &&
         scrollbar_x == o.scrollbar_x && scrollbar_y == o.scrollbar_y && hidden == o.hidden;
}

bool LayoutWatch::moved(const ImGuiContext& g) {
  bool pending = false;
  std::vector<WindowLayout> now;
  for (const ImGuiWindow* w : g.Windows) {
    if (!w->Active) continue;
    if (settling(*w)) pending = true;
    // The extent of what this frame laid out, which the next one sizes from.
    now.push_back(WindowLayout{w->ID, w->Pos, w->SizeFull, w->ContentSize, w->ContentSizeIdeal, w->DC.CursorMaxPos,
                               w->DC.IdealMaxPos, w->Scroll, w->ScrollMax, w->ScrollbarX, w->ScrollbarY, w->Hidden});
  }
  // Focus changes reorder the windows; the layout is the same.
  std::sort(now.begin(), now.end(), [](const WindowLayout& a, const WindowLayout& b) { return a.id < b.id; });
  bool changed = now != last_;
  last_ = std::move(now);
  return pending || changed;
}

}  // namespace kw
