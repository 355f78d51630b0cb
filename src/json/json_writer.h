#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kw {

// Compact JSON text: no spaces or line breaks, object keys in ascending byte
// order, "/" and non-ASCII written as their UTF-8 bytes, control characters
// other than \b \t \n \f \r as \u00xx (lower-case hex). Invalid UTF-8 in a
// string is written as U+FFFD instead of failing.
std::string write_compact_json(const nlohmann::json& value);

}  // namespace kw
