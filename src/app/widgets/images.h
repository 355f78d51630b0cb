#pragma once

#include <imgui.h>

#include "app/gui_context.h"

namespace kw {

// An image at the cursor, drawn for premultiplied alpha.
void premultiplied_image(GuiContext& gui, ImTextureID texture, ImVec2 size);
// An image at the cursor, drawn as ImGui draws images (straight alpha).
void image(GuiContext& gui, ImTextureID texture, ImVec2 size);

}  // namespace kw
