#pragma once

#include <string>
#include <string_view>

namespace kw {

// `id` as one URL path segment: A-Z a-z 0-9 - . _ ~ stay, every other byte
// becomes %XX (upper-case hex), and "." and ".." are encoded too, so an
// identifier can never reach another path.
std::string percent_encode_path_segment(std::string_view id);

// base + "/api/sessions/" + id + "/" + action, for action "accept" or "decline".
std::string session_action_url(std::string_view base, std::string_view session_id,
                               std::string_view action);
// base + "/api/trusted/" + id
std::string trusted_device_url(std::string_view base, std::string_view id);
// base + "/api/clipboard"
std::string clipboard_url(std::string_view base);
// base + "/api/notifications"
std::string notifications_url(std::string_view base);

}  // namespace kw
