#pragma once

#include <optional>
#include <string_view>

#include "app/platform/images/rgba_image.h"

namespace kw {

// The pairing link as a QR image: level M, smallest version, 8-pixel modules
// and a 32-pixel white quiet zone, so the side is 8 * modules + 64 pixels.
// Nothing when the link does not fit a level-M code.
std::optional<RgbaImage> qr_image_for(std::string_view link);

}  // namespace kw
