#pragma once

#include <optional>
#include <string>

namespace kw {

// The value of the environment variable `name`, unchanged, when it is set and
// valid UTF-8; nullopt when it is unset or not valid Unicode. Read anew on
// every call.
std::optional<std::string> unicode_env(const char* name);

}  // namespace kw
