#include "bridge/bridge_poll.h"

#include <chrono>
#include <utility>

#include "common/sleep.h"
#include "hub/http_client.h"
#include "json/json_writer.h"

namespace kw {
namespace {

using namespace std::chrono_literals;

constexpr auto kStatusLimit = 900ms;
constexpr auto kPollPause = 5s;

std::string bridge_url(std::uint16_t port, const char* path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace

std::string bridge_status_url(std::uint16_t port) { return bridge_url(port, "/admin/status"); }

std::string bridge_mode_url(std::uint16_t port) { return bridge_url(port, "/admin/mode"); }

BridgeStatus fetch_bridge_status(std::uint16_t port) {
  HttpRequest request;
  request.method = HttpMethod::Get;
  request.url = bridge_status_url(port);
  request.overall_timeout = kStatusLimit;
  HttpOutcome outcome = http_send(request);
  if (!outcome.ok()) return bridge_status_unreachable();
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

void enable_bridge_receiving_worker(std::uint16_t port) {
  HttpRequest request;
  request.method = HttpMethod::Post;
  request.url = bridge_mode_url(port);
  request.json_body = write_compact_json(nlohmann::json{{"mode", "receive"}});
  request.read_body = false;
  (void)http_send(request);
}

}  // namespace kw
