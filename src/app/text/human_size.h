#pragma once

#include <cstdint>
#include <string>

namespace kw {

// A byte count as "1023 B", "1.2 KB", ... "1048576.0 TB".
std::string human_size(std::uint64_t bytes);

}  // namespace kw
