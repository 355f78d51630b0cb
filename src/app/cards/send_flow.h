#pragma once

#include "app/worker_types.h"

namespace kw {

struct DesktopApp;

// After a "Send file" click, on the GUI thread: the file chooser, then the
// code entry (both zenity, waited for), then the waiting toast and the send
// worker on a thread of its own. A cancelled dialog or a code that is not 6
// bytes ends the flow with its toast; an empty path ends it silently.
void send_file_flow(DesktopApp& app, const DiscoveredPeer& target);

}  // namespace kw
