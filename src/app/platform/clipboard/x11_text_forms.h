#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kw {

// The ISO 8859-1 form of UTF-8 text that X programs ask for as STRING or
// TEXT; nothing when the text is not well-formed UTF-8 or holds a character
// above U+00FF.
std::optional<std::string> utf8_to_latin1(std::string_view utf8);

}  // namespace kw
