/*
 * Draws textures as ImGui images, optionally with premultiplied blending, and traces each as an
 * image item.
 */
#include "app/widgets/images.h"

#include <utility>

#include "app/platform/gl_blend.h"
#include "app/widgets/widget_trace.h"

namespace kw {

namespace {

void trace_image(GuiContext& gui, ImTextureID texture, ImVec2 pos, ImVec2 size) {
  TraceItem item;
  item.kind = TraceItem::Kind::Image;
  item.min = pos;
  item.max = ImVec2(pos.x + size.x, pos.y + size.y);
  item.texture = texture;
  trace(gui, std::move(item));
}

}  // namespace

void premultiplied_image(GuiContext& gui, ImTextureID texture, ImVec2 size) {
  // Read before the image moves the cursor.
  ImVec2 pos = ImGui::GetCursorScreenPos();
  ImDrawList* draw_list = ImGui::GetWindowDrawList();
  // The blend callback wraps only this image; resetting render state after it returns later draws
  // to the backend's default blending.
  draw_list->AddCallback(premultiplied_blend_callback, nullptr);
  ImGui::Image(texture, size);
  draw_list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  trace_image(gui, texture, pos, size);
}

void image(GuiContext& gui, ImTextureID texture, ImVec2 size) {
  ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Image(texture, size);
  trace_image(gui, texture, pos, size);
}

}  // namespace kw
