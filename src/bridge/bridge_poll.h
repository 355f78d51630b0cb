#pragma once

#include <cstdint>

#include "bridge/bridge_status.h"
#include "common/repaint.h"
#include "common/shared_cell.h"

namespace kw {

// One status request (900 ms overall) and its judgement.
BridgeStatus fetch_bridge_status(std::uint16_t port);

// Forever: fetch, store whole into `cell`, ask for a repaint within 5 s, sleep 5 s.
void bridge_status_poll_loop(SharedCellPtr<BridgeStatus> cell, RepaintHandle repaint,
                             std::uint16_t port);

}  // namespace kw
