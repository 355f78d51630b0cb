#include "hub/hub_poll.h"

#include <chrono>

#include "common/sleep.h"
#include "hub/hub_fetch.h"

namespace kw {

void hub_poll_loop(std::string base_url, SharedCellPtr<HubSnapshot> cell, RepaintHandle repaint) {
  HubReadMemo memo;
  for (;;) {
    HubSnapshot snapshot = fetch_hub_snapshot(base_url, memo);
    cell->replace(std::move(snapshot));
    repaint.request_repaint();  // after the lock is released
    sleep_monotonic(std::chrono::seconds(2));
  }
}

}  // namespace kw
