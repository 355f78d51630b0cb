/*
 * Lays widgets out on ImGui's current window by changing its cursor, region edges and clip
 * directly. RegionScope, Frame, ClipRightScope and Row change window state in their constructors
 * and restore or finish it in their destructors, so they must end in the reverse order of their
 * creation. A Frame narrows the region through a RegionScope, measures its content as one group,
 * and draws its fill after the content into a lower draw-list channel, so the fill lands beneath
 * content whose size was unknown when drawing began.
 */
#include "app/widgets/layout_scopes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/widgets/widget_trace.h"

namespace kw {

namespace {

// Rounds both coordinates down, so frame edges fall on whole pixels: (10.7, 3.2) becomes (10, 3).
ImVec2 floor2(ImVec2 v) { return ImVec2(std::floor(v.x), std::floor(v.y)); }

}  // namespace

float available_width() { return ImGui::GetContentRegionAvail().x; }

void add_space(float points) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorPos.y += points;
  // The cursor already includes the item spacing, so the extent is raised only to the cursor minus
  // that spacing: cursor 100, 20 points, spacing 3 gives 117.
  float bottom = window->DC.CursorPos.y - ImGui::GetStyle().ItemSpacing.y;
  window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, bottom);
}

RegionScope::RegionScope(float right)
    : window_(ImGui::GetCurrentWindow()),
      content_right_(window_->ContentRegionRect.Max.x),
      work_right_(window_->WorkRect.Max.x) {
  // Both rectangles are narrowed, because ImGui reads region edges from either; the saved values
  // are written back by the destructor.
  window_->ContentRegionRect.Max.x = right;
  window_->WorkRect.Max.x = right;
}

RegionScope::~RegionScope() {
  window_->ContentRegionRect.Max.x = content_right_;
  window_->WorkRect.Max.x = work_right_;
}

Frame::Frame(GuiContext& gui, const FrameStyle& style)
    : gui_(gui), style_(style), start_(ImGui::GetCursorScreenPos()), outer_width_(available_width()) {
  // The content goes to channel 1, so the fill drawn later into channel 0 sits beneath it once
  // merged.
  splitter_.Split(ImGui::GetWindowDrawList(), 2);
  splitter_.SetCurrentChannel(ImGui::GetWindowDrawList(), 1);
  // With stretch, the margin is taken off the width at the start: x 40, available 300, margin 18
  // gives a right edge of 322.
  float right = style_.stretch ? start_.x + outer_width_ - style_.margin.x
                               : ImGui::GetCurrentWindow()->ContentRegionRect.Max.x - style_.margin.x;
  region_.emplace(right);
  ImGui::SetCursorScreenPos(ImVec2(start_.x + style_.margin.x, start_.y + style_.margin.y));
  ImGui::BeginGroup();
  if (style_.min_content.x > 0.0f || style_.min_content.y > 0.0f) {
    // Reserve the minimum content size without moving the cursor.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImVec2 p = window->DC.CursorPos;
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, p.x + style_.min_content.x);
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, p.y + style_.min_content.y);
  }
}

Frame::~Frame() {
  ImGui::EndGroup();
  // After EndGroup the group is the last item, so its rectangle's maximum is the content's
  // bottom-right corner.
  ImVec2 content_max = ImGui::GetItemRectMax();
  // The region is restored before the Dummy below, so the frame is placed against the outer
  // region.
  region_.reset();
  ImVec2 min = start_;
  ImVec2 max(style_.stretch ? start_.x + outer_width_ : content_max.x + style_.margin.x,
             content_max.y + style_.margin.y);
  ImDrawList* draw_list = ImGui::GetWindowDrawList();
  splitter_.SetCurrentChannel(draw_list, 0);
  // The far corner is rounded to the nearest pixel, the near corner down.
  ImVec2 a = floor2(min), b = floor2(ImVec2(max.x + 0.5f, max.y + 0.5f));
  if (ImGui::IsRectVisible(a, b)) {
    draw_list->AddRectFilled(a, b, packed(style_.fill), style_.rounding);
    if (style_.stroke) draw_list->AddRect(a, b, packed(*style_.stroke), style_.rounding, 0, 1.0f);
  }
  // Merge is needed whether or not the fill was drawn, to end the split begun in the constructor.
  splitter_.Merge(draw_list);
  ImGui::SetCursorScreenPos(min);
  // The whole frame becomes one item, so the next widget follows below it with the item spacing.
  ImGui::Dummy(ImVec2(max.x - min.x, max.y - min.y));
  TraceItem item;
  item.kind = TraceItem::Kind::Frame;
  item.min = min;
  item.max = max;
  item.color = style_.fill;
  item.stroke = style_.stroke;
  item.rounding = style_.rounding;
  trace(gui_, std::move(item));
}

ClipRightScope::ClipRightScope(float right) {
  ImGui::PushClipRect(ImVec2(-FLT_MAX, -FLT_MAX), ImVec2(right, FLT_MAX), true);
}

ClipRightScope::~ClipRightScope() { ImGui::PopClipRect(); }

Row::Row(float height)
    : top_(ImGui::GetCursorScreenPos()),
      height_(height),
      left_(top_.x),
      right_(top_.x + available_width()),
      spacing_(ImGui::GetStyle().ItemSpacing.x) {}

void Row::place_left(ImVec2 size) {
  // Items are centred with a whole-point offset: row 30 tall, item 17 gives floor(6.5) = 6.
  ImGui::SetCursorScreenPos(ImVec2(left_, top_.y + std::floor((height_ - size.y) * 0.5f)));
  left_ += size.x + spacing_;
}

void Row::place_right(ImVec2 size) {
  right_ -= size.x;
  ImGui::SetCursorScreenPos(ImVec2(right_, top_.y + std::floor((height_ - size.y) * 0.5f)));
  right_ -= spacing_;
}

Row::~Row() {
  ImGui::SetCursorScreenPos(top_);
  // A zero-wide item of the row's height moves the cursor below the row.
  ImGui::Dummy(ImVec2(0.0f, height_));
}

}  // namespace kw
