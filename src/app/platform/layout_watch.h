#pragma once

#include <imgui.h>

#include <vector>


namespace kw {

// Whether the toolkit needs another frame to settle. ImGui lays each window
// out from what it measured in the frame before (content size, auto-fit
// size, scroll bars), so a frame that measured the same as the one before
// and moved no window, and left no
// window hidden while it is measured and no scroll pending, would be drawn
// the same once more. A child window clipped out of view is hidden on every
// frame: that is a state, not a measurement, and counts as settled.
class LayoutWatch {
 public:
  // After a frame has been rendered in `g`: whether the next frame would lay
  // out differently.
  bool moved(const ImGuiContext& g);

 private:
  struct WindowLayout {
    ImGuiID id;
    ImVec2 pos, size, content, content_ideal, content_max, ideal_max, scroll, scroll_max;
    bool scrollbar_x, scrollbar_y, hidden;
    bool operator==(const WindowLayout& o) const;
  };
  std::vector<WindowLayout> last_;
};

}  // namespace kw
