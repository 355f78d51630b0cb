#include "hub/hub_poll.h"

#include <chrono>

#include "common/sleep.h"
#include "hub/hub_fetch.h"

namespace kw {

void hub_poll_loop(std::string base_url, SharedCellPtr<HubSnapshot> cell, RepaintHandle repaint) {
  HubReadMemo memo;
  for (;;) {
    // An unchanged hub hands in the snapshot the cell holds: still a new value
    // for the window, but nothing is copied.
    cell->replace_shared(fetch_hub_snapshot(base_url, memo));
    repaint.request_repaint();  // after the lock is released
    sleep_monotonic(std::chrono::seconds(2));
  }
}

}  // namespace kw
