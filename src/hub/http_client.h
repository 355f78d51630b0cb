#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "hub/http_method.h"

namespace kw {

// The most body bytes a read takes: room for the largest texts the window
// shows whole. A longer answer (announced, chunked or close-delimited) fails
// the read, and nothing of it is kept.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::optional<std::string> json_body;                      // sent with "Content-Type: application/json"
  std::optional<std::chrono::milliseconds> overall_timeout;  // bridge status only: 900 ms
  bool read_body = true;                                     // false: stop once the head has arrived
};

struct HttpResponse {
  int status = 0;
  std::string body;
};

struct HttpOutcome {
  std::optional<HttpResponse> response;  // present = success (final status < 400)
  std::string error;                     // description on failure; callers discard it
  bool ok() const { return response.has_value(); }
};

// Sends one request on a fresh connection and blocks until the outcome is
// known: plain http only, no proxy, 30 s to connect, at most four redirects
// followed, status 400 and up is a failure. The body is read to its framed
// end when `read_body` is set, up to kMaxBodyBytes; otherwise the transfer
// stops after the head.
// Needs curl_global_init to have run (main does it). Safe on any thread.
HttpOutcome http_send(const HttpRequest& request);

// The same, with the body written into `room`'s memory (emptied first): a
// caller that reads large bodies again and again hands back a spent one and
// takes no new memory while its buffer is large enough.
HttpOutcome http_send(const HttpRequest& request, std::string room);

}  // namespace kw
