/*
 * Keeps a shared cell holding the bridge's HTTP status, from a worker loop that never returns:
 * each pass stores a fresh status whole, then asks for a repaint within the pause it then sleeps.
 */
#include "bridge/bridge_poll.h"

#include <chrono>
#include <utility>

#include "bridge/bridge_urls.h"
#include "common/sleep.h"
#include "hub/http_client.h"

namespace kw {
namespace {

using namespace std::chrono_literals;

constexpr auto kStatusLimit = 900ms;
constexpr auto kPollPause = 5s;

}  // namespace

BridgeStatus fetch_bridge_status(std::uint16_t port) {
  HttpRequest request;
  request.method = HttpMethod::Get;
  request.url = bridge_status_url(port);
  request.overall_timeout = kStatusLimit;
  HttpOutcome outcome = http_send(request);
  if (!outcome.ok()) return bridge_status_unreachable();
  // A transport failure and a body that read_bridge_status cannot read both end as the unreachable
  // status.
  return read_bridge_status(outcome.response->body).value_or(bridge_status_unreachable());
}

void bridge_status_poll_loop(SharedCellPtr<BridgeStatus> cell, RepaintHandle repaint,
                             std::uint16_t port) {
  for (;;) {
    cell->replace(fetch_bridge_status(port));
    // replace() has let go of the lock by now.
    repaint.request_repaint_within(kPollPause);
    sleep_monotonic(kPollPause);
  }
}

}  // namespace kw
