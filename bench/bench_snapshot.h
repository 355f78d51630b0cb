#pragma once

// The hub's answers for the benchmarks: a small hub, and a large one with
// 200 sessions, 500 trusted devices and 10,000 received files.
#include <string>

#include "hub/hub_snapshot.h"

namespace kw::bench {

struct HubBodies {
  std::string pairing, sessions, trusted, notifications, clipboard, files;
};

HubSnapshot large_snapshot();
HubBodies hub_bodies(const HubSnapshot& snapshot);

}  // namespace kw::bench
