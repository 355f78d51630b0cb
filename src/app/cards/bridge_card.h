#pragma once

#include "app/gui_context.h"

namespace kw {

struct DesktopApp;

// The LocalSend bridge card, drawn from a copy of the bridge cell taken at its
// start. True when its "Enable receiving" button was clicked in this frame.
bool draw_bridge_card(GuiContext& gui, DesktopApp& app);

}  // namespace kw
