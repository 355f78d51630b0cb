#pragma once

// The records of the workers the window starts.
#include "app/nudge_state.h"
#include "bridge/bridge_status.h"
#include "discovery/discovered_peer.h"
