#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kw::json_detail {

// "<what> at line L, column C", from a byte offset into the body.
std::string describe_fault(std::string_view body, std::string_view what, std::size_t offset);

}  // namespace kw::json_detail
