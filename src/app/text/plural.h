#pragma once

#include <cstdint>
#include <string_view>

namespace kw {

// "s" unless `count` is exactly 1.
std::string_view plural_s(std::uint64_t count);

}  // namespace kw
