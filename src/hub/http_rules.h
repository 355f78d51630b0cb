#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hub/http_method.h"

namespace kw {

// Redirects followed in a row; one more redirect response fails the request.
inline constexpr int kMaxRedirects = 4;

// The status code of a well-formed status line (given without its line end):
// an 8-character version "HTTP/d.d", a space, exactly three digits, then
// nothing or a space and a printable ASCII reason. Anything else: nullopt.
std::optional<int> parse_status_line(std::string_view line);

// The method of the follow-up request when a response with this status and a
// Location is a redirect to follow; nullopt when it is the final response.
std::optional<HttpMethod> redirect_method(int status, HttpMethod method);

// "Basic " + Base64(user ":" password).
std::string basic_authorization(std::string_view user, std::string_view password);

}  // namespace kw
