#pragma once

#include <cstddef>
#include <string_view>

namespace kw {

// Decodes the code point that starts at `pos` and moves `pos` past it. An
// ill-formed sequence yields U+FFFD and moves past its longest valid prefix
// (at least one byte), and `well_formed` (when given) is set to false.
// `pos` must be below text.size().
char32_t next_code_point(std::string_view text, std::size_t& pos, bool* well_formed = nullptr);

}  // namespace kw
