#pragma once

#include <string>

#include "common/repaint.h"
#include "common/shared_cell.h"
#include "hub/hub_snapshot.h"

namespace kw {

// Keeps the hub cell current: fetch, store whole, ask for a repaint, sleep 2 s.
// Never returns.
[[noreturn]] void hub_poll_loop(std::string base_url, SharedCellPtr<HubSnapshot> cell,
                                RepaintHandle repaint);

}  // namespace kw
