#pragma once

namespace kw {

struct DesktopApp;

// Asks the bridge, on a thread of its own, to switch to receiving, and says so
// in a toast at once: the answer is never read. Used by the bridge card's
// button and by the enable-receiving prompt.
void enable_bridge_receiving(DesktopApp& app);

}  // namespace kw
