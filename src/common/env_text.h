#pragma once

#include <optional>
#include <string>

namespace kw {

// The value of environment variable `name`, unchanged, when it is set and is
// valid UTF-8; nothing otherwise.
std::optional<std::string> env_text(const char* name);

}  // namespace kw
