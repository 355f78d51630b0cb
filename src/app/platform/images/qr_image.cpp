#include "app/platform/images/qr_image.h"

#include <qrcodegen.hpp>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace kw {

namespace {

constexpr int kModulePixels = 8;
constexpr int kQuietPixels = 32;

std::vector<qrcodegen::QrSegment> segments_for(std::string_view link) {
  // The encoder's own mode choice reads a C string; a link holding a NUL byte
  // goes in as bytes so that none of it is lost.
  if (link.find('\0') == std::string_view::npos) {
    return qrcodegen::QrSegment::makeSegments(std::string(link).c_str());
  }
  std::vector<std::uint8_t> bytes(link.begin(), link.end());
  return {qrcodegen::QrSegment::makeBytes(bytes)};
}

}  // namespace

std::optional<RgbaImage> qr_image_for(std::string_view link) {
  std::optional<qrcodegen::QrCode> code;
  try {
    // No error-correction boost: the level stays M.
    code.emplace(qrcodegen::QrCode::encodeSegments(segments_for(link), qrcodegen::QrCode::Ecc::MEDIUM,
                                                   qrcodegen::QrCode::MIN_VERSION,
                                                   qrcodegen::QrCode::MAX_VERSION, -1, false));
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  const int modules = code->getSize();
  RgbaImage image;
  image.width = image.height = kModulePixels * modules + 2 * kQuietPixels;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 255);
  for (int r = 0; r < modules; ++r) {
    for (int c = 0; c < modules; ++c) {
      if (!code->getModule(c, r)) continue;
      for (int dy = 0; dy < kModulePixels; ++dy) {
        std::uint8_t* row = image.at(kQuietPixels + kModulePixels * c, kQuietPixels + kModulePixels * r + dy);
        for (int dx = 0; dx < kModulePixels; ++dx) {
          row[dx * 4 + 0] = row[dx * 4 + 1] = row[dx * 4 + 2] = 0;  // alpha stays 255
        }
      }
    }
  }
  return image;
}

}  // namespace kw
