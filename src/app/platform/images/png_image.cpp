/*
 * Decodes PNG bytes with stb_image into 8-bit RGBA. It also premultiplies alpha in linear light,
 * using a cached sRGB-to-linear table.
 */
#include "app/platform/images/png_image.h"

#include <stb_image.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace kw {

std::optional<RgbaImage> decode_png(const unsigned char* bytes, std::size_t size) {
  // stb_image takes the length as an int, so larger inputs are refused.
  if (bytes == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  // Only PNG: stb_image would take other formats too.
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels gives RGBA whatever the file holds; channels receives the file's own
  // count.
  stbi_uc* data = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
  if (data == nullptr) return std::nullopt;
  RgbaImage image;
  image.width = width;
  image.height = height;
  // The pixels are copied out so that stb's buffer can be freed at once.
  image.pixels.assign(data, data + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(data);
  return image;
}

namespace {

double srgb_to_linear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double l) {
  return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
}

// Built once, on the first call: one linear value for each 8-bit channel value.
const std::array<double, 256>& linear_table() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = srgb_to_linear(i / 255.0);
    return t;
  }();
  return table;
}

}  // namespace

void premultiply_in_linear_light(RgbaImage& image) {
  const auto& to_linear = linear_table();
  // The i + 3 bound stops the loop before any partial pixel at the end.
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    std::uint8_t* p = &image.pixels[i];
    std::uint8_t alpha = p[3];
    if (alpha == 255) continue;
    if (alpha == 0) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    double a = alpha / 255.0;
    for (int c = 0; c < 3; ++c) {
      // For example, channel 255 at alpha 128 gives 1.0 * 0.502 linear, which is about 0.737 in
      // sRGB, or 188. Scaling in sRGB would give 128.
      double v = std::lround(linear_to_srgb(to_linear[p[c]] * a) * 255.0);
      p[c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

}  // namespace kw
