#pragma once

#include <string>

#include "hub/hub_snapshot.h"

namespace kw {

// Reads the hub's whole state with six GETs, one after another. Never fails:
// a failed read leaves its field at its failure value, and a failed pairing
// read marks the hub unreachable.
HubSnapshot fetch_hub_snapshot(const std::string& base_url);

}  // namespace kw
