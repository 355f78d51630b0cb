#pragma once

#include <imgui.h>

namespace kw {

// The light theme with the window's colours: text, selection, the fills of
// interactive widgets at rest, hovered and active, plain buttons' neutral
// grey, and item spacing 8 x 3.
void install_visuals(ImGuiStyle& style);

ImVec4 to_vec4(struct Rgb colour);

}  // namespace kw
