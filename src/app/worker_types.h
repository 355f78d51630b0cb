#pragma once

// The records of the workers the window starts.
#include "app/prompt/nudge_state.h"
#include "bridge/bridge_status.h"
#include "discovery/discovered_peer.h"
