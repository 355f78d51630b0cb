#pragma once

#include <cstdint>
#include <string>

#include "bridge/bridge_status.h"
#include "common/repaint.h"
#include "common/shared_cell.h"

namespace kw {

// "http://127.0.0.1:<port>/admin/status" and ".../admin/mode".
std::string bridge_status_url(std::uint16_t port);
std::string bridge_mode_url(std::uint16_t port);

// One status request (900 ms overall) and its judgement.
BridgeStatus fetch_bridge_status(std::uint16_t port);

// Forever: fetch, store whole into `cell`, ask for a repaint within 5 s, sleep 5 s.
void bridge_status_poll_loop(SharedCellPtr<BridgeStatus> cell, RepaintHandle repaint,
                             std::uint16_t port);

// Asks the bridge once to switch to receiving; the outcome is dropped.
void enable_bridge_receiving_worker(std::uint16_t port);

}  // namespace kw
