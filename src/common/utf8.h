#pragma once

#include <string>
#include <string_view>

namespace kw {

// True when `bytes` is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// ISO 8859-1 text as UTF-8: every byte is the code point of its value.
std::string latin1_to_utf8(std::string_view latin1);

}  // namespace kw
