#pragma once

// Ways a hub or bridge can misbehave, as loopback server replies, for the
// fault tests of the polls.

#include <string>
#include <string_view>

#include "support/loopback_http_server.h"

namespace kw::test {

enum class Fault {
  Hang,          // accepts the request and never answers
  CloseMidBody,  // sends the head and half the body, then closes
  Reset,         // sends the head and half the body, then resets the connection
  Garbage,       // a 200 head, then 10 MB of random bytes, closed
  RedirectLoop,  // redirects to the same path, for ever
  ServerError,   // 500 with a body
  SlowDrip,      // the body one byte a second
  NotHttp,       // a first line that is not an HTTP status line
  EndlessBody,   // a 200 head, then chunks without an end
};

inline constexpr Fault kAllFaults[] = {Fault::Hang,         Fault::CloseMidBody, Fault::Reset,
                                       Fault::Garbage,      Fault::RedirectLoop, Fault::ServerError,
                                       Fault::SlowDrip,     Fault::NotHttp,      Fault::EndlessBody};

std::string_view fault_name(Fault fault);

// The reply that carries `fault` to a request for `path`, whose good answer
// would be `good_body` (a JSON body).
Reply fault_reply(Fault fault, const std::string& path, const std::string& good_body);

// The 10 MB of Fault::Garbage: the same bytes every time.
const std::string& garbage_bytes();

}  // namespace kw::test
