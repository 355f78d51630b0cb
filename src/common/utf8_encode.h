#pragma once

#include <string>

namespace kw {

// Appends `cp` (a Unicode scalar value) to `out` as UTF-8.
void append_utf8(std::string& out, char32_t cp);

}  // namespace kw
