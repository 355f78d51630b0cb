#pragma once

#include <cstdint>

namespace kw {

// Asks the bridge once to switch to receiving; the outcome is dropped.
void enable_bridge_receiving_worker(std::uint16_t port);

}  // namespace kw
