#pragma once

#include <string>
#include <string_view>

namespace kw {

// `bytes` as well-formed UTF-8: every ill-formed sequence becomes U+FFFD
// (one per maximal invalid subpart), the rest is copied unchanged.
std::string repair_utf8(std::string_view bytes);

// `utf8` without its leading and trailing characters of the Unicode
// White_Space set (tabs, line ends, spaces, no-break spaces, ...). The input
// must be well-formed UTF-8.
std::string_view trim_white_space(std::string_view utf8);

}  // namespace kw
