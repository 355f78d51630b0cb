#pragma once

#include <string>

namespace kw {

inline constexpr const char* kDefaultHubUrl = "http://127.0.0.1:5134";

// KESTORWILLOW_URL taken unchanged (even empty) when set and valid UTF-8;
// "http://127.0.0.1:5134" otherwise.
std::string hub_base_url_from_env();

}  // namespace kw
