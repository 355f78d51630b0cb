#pragma once

#include <cstddef>
#include <optional>

#include "app/platform/images/rgba_image.h"

namespace kw {

// Decodes PNG bytes to 8-bit straight RGBA; nothing when they do not decode.
std::optional<RgbaImage> decode_png(const unsigned char* bytes, std::size_t size);

// Converts straight alpha to premultiplied alpha in linear light: each colour
// channel goes sRGB -> linear, is scaled by alpha, and goes back to sRGB.
// Alpha 0 gives transparent black; alpha 255 leaves the pixel as it is.
void premultiply_in_linear_light(RgbaImage& image);

}  // namespace kw
