#pragma once

#include <cstddef>

namespace kw {

enum class FontFamily { Proportional, Monospace };

// Font bytes that outlive every atlas built from them.
struct FontBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

}  // namespace kw
