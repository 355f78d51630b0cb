#pragma once

#include <imgui.h>

namespace kw {

// A draw-list callback for the OpenGL renderer: blend the next draws as
// premultiplied alpha (ONE, ONE_MINUS_SRC_ALPHA). ImDrawCallback_ResetRenderState
// after them brings back ImGui's own blending.
void premultiplied_blend_callback(const ImDrawList* list, const ImDrawCmd* cmd);

}  // namespace kw
