/*
 * Sends the bridge one POST setting its mode to receive; the request's outcome is discarded, so
 * nothing reports whether it worked.
 */
#include "bridge/bridge_receive_mode.h"

#include "bridge/bridge_urls.h"
#include "hub/http_client.h"
#include "json/json_writer.h"

namespace kw {

void enable_bridge_receiving_worker(std::uint16_t port) {
  HttpRequest request;
  request.method = HttpMethod::Post;
  request.url = bridge_mode_url(port);
  request.json_body = write_compact_json(nlohmann::json{{"mode", "receive"}});
  request.read_body = false;
  (void)http_send(request);
}

}  // namespace kw
