/*
 * Declares four byte arrays built into the program, each paired with a _size constant holding its
 * length in bytes; being extern, each is defined elsewhere.
 */
#pragma once

#include <cstddef>

// Files compiled into the program (assets/CMakeLists.txt).
extern const unsigned char kw_brand_png[];
extern const std::size_t kw_brand_png_size;
extern const unsigned char kw_font_proportional[];
extern const std::size_t kw_font_proportional_size;
extern const unsigned char kw_font_monospace[];
extern const std::size_t kw_font_monospace_size;
extern const unsigned char kw_font_emoji[];
extern const std::size_t kw_font_emoji_size;
