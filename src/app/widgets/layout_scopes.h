#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/gui_context.h"
#include "app/widgets/labels.h"
#include "app/widgets/palette.h"

namespace kw {

// Where the widgets go, on ImGui's current window and cursor: the region's
// right edge, frames, clips and rows. Sizes are in points. Between two items
// ImGui's item spacing (8 across, 3 down) applies; every explicit space comes
// on top of it.

// The width of the region from the cursor to its right edge.
float available_width();

// Vertical space in a top-down area.
void add_space(float points);

// Narrows the region's right edge (absolute x) for its lifetime: available
// width and wrapping follow it.
class RegionScope {
 public:
  explicit RegionScope(float right);
  ~RegionScope();
  RegionScope(const RegionScope&) = delete;
  RegionScope& operator=(const RegionScope&) = delete;

 private:
  ImGuiWindow* window_;
  float content_right_;
  float work_right_;
};

struct FrameStyle {
  ImVec2 margin{0.0f, 0.0f};  // inner margin, per side
  float rounding = 0.0f;
  Rgb fill = WHITE;
  std::optional<Rgb> stroke;  // 1 point
  bool stretch = true;        // take the whole available width
  ImVec2 min_content{0.0f, 0.0f};
};

// A filled frame around the content drawn during its lifetime; the content
// is laid out top-down from the frame's top-left inner corner.
class Frame {
 public:
  Frame(GuiContext& gui, const FrameStyle& style);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

 private:
  GuiContext& gui_;
  FrameStyle style_;
  ImVec2 start_;
  float outer_width_;
  ImDrawListSplitter splitter_;
  std::optional<RegionScope> region_;
};

// Clips what is drawn during its lifetime at `right` (absolute x), within
// the clipping already in force.
class ClipRightScope {
 public:
  explicit ClipRightScope(float right);
  ~ClipRightScope();
  ClipRightScope(const ClipRightScope&) = delete;
  ClipRightScope& operator=(const ClipRightScope&) = delete;
};

// A left-to-right row of known height whose items are centred vertically.
// Before drawing each item, place it: from the left edge onwards, or from the
// region's right edge inwards (the first placed right sits at the right edge).
// The row ends, and the cursor moves below it, when the object goes.
class Row {
 public:
  explicit Row(float height);
  ~Row();
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  void place_left(ImVec2 size);
  void place_right(ImVec2 size);
  void space(float points) { left_ += points; }
  float remaining_width() const { return right_ - left_; }
  // Where left-placed items must end to keep clear of a right-placed item of
  // this width, with the item spacing between (absolute x).
  float left_limit(float right_item_width) const { return right_ - right_item_width - spacing_; }

 private:
  ImVec2 top_;
  float height_;
  float left_;
  float right_;
  float spacing_;
};

// A row holding a name and its detail text at the left, on one line that
// ends where the row's right item begins, however long they are.
// `draw_right(row)` places and draws that item, of size `right_item`.
template <typename DrawRight>
void name_and_detail_row(GuiContext& gui, std::string_view name, const TextStyle& name_style,
                         std::string_view detail, const TextStyle& detail_style, ImVec2 right_item,
                         DrawRight&& draw_right) {
  const ImVec2 name_size = text_size(gui, name, name_style);
  const ImVec2 detail_size = text_size(gui, detail, detail_style);
  Row row(std::max({name_size.y, detail_size.y, right_item.y}));
  {
    ClipRightScope clip(row.left_limit(right_item.x));
    row.place_left(name_size);
    label(gui, name, name_style);
    row.place_left(detail_size);
    label(gui, detail, detail_style);
  }
  draw_right(row);
}

}  // namespace kw
