#pragma once

#include <string>
#include <string_view>

namespace kw {

// Appends `cp` (a Unicode scalar value) to `out` as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// ISO 8859-1 text as UTF-8: every byte is the code point of its value.
std::string latin1_to_utf8(std::string_view latin1);

}  // namespace kw
