/*
 * Checks decode_png on the embedded brand image and on bad input, and checks
 * premultiply_in_linear_light on a one-row image. decode_png gives a falsy result on failure.
 * Otherwise at(x, y) points at four RGBA bytes.
 */
#include "app/platform/images/png_image.h"

#include <gtest/gtest.h>

#include "app/platform/embedded_assets.h"

namespace kw {
namespace {

TEST(BrandImage, DecodesAs256SquareWithTransparentCorners) {
  auto image = decode_png(kw_brand_png, kw_brand_png_size);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 256);
  EXPECT_EQ(image->height, 256);
  EXPECT_EQ(image->at(0, 0)[3], 0);
  EXPECT_EQ(image->at(255, 255)[3], 0);
  EXPECT_EQ(image->at(128, 30)[3], 255);
  // Dark teal in the background, white above, light cyan below.
  const std::uint8_t* bg = image->at(128, 30);
  EXPECT_LT(bg[0], 60);
  EXPECT_GT(bg[2], bg[0]);
  const std::uint8_t* upper = image->at(110, 102);
  EXPECT_EQ(upper[0], 255);
  EXPECT_EQ(upper[1], 255);
  const std::uint8_t* lower = image->at(150, 156);
  EXPECT_LT(lower[0], 200);
  EXPECT_GT(lower[2], 200);
}

TEST(BrandImage, NotAPng) {
  const unsigned char junk[] = "GIF89a not a png";
  EXPECT_FALSE(decode_png(junk, sizeof junk));
  // Only the first 40 bytes of a valid file: a cut-short stream must fail rather than give a
  // partial image.
  EXPECT_FALSE(decode_png(kw_brand_png, 40));  // cut short
}

TEST(Premultiply, InLinearLight) {
  RgbaImage image;
  image.width = 4;
  image.height = 1;
  image.pixels = {255, 255, 255, 0,    // transparent: black
                  10, 200, 30, 255,    // opaque: unchanged
                  255, 255, 255, 128,  // half white: linear 0.502 -> sRGB 188
                  255, 0, 100, 64};
  premultiply_in_linear_light(image);
  // Last pixel: alpha 64 is about 0.251. Red 255 is linear 1.0, scaled to 0.251, back to sRGB 137.
  // Blue 100 is linear about 0.127, scaled to 0.032, back to sRGB 50.
  const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 10, 200, 30, 255, 188, 188, 188, 128,
                                              137, 0, 50, 64};
  EXPECT_EQ(image.pixels, expected);
}

}  // namespace
}  // namespace kw
