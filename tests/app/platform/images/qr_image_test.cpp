/*
 * Tests qr_image_for, which draws a link as an opaque black-and-white RGBA image, 8 pixels per
 * module inside a 32-pixel quiet border, and fails when the link does not fit. Also tests
 * update_pairing_qr, which keeps a QR texture on the app for the snapshot's pairing link. A
 * recording texture backend logs every load and release, so the tests see when a texture is made
 * or dropped.
 */
#include "app/platform/images/qr_image.h"

#include <gtest/gtest.h>
#include <qrcodegen.hpp>

#include <string>

#include "app/cards/pairing_qr.h"
#include "app/desktop_app.h"
#include "support/recording_textures.h"

namespace kw {
namespace {

bool is_pixel(const RgbaImage& image, int x, int y, std::uint8_t v) {
  const std::uint8_t* p = image.at(x, y);
  // True when the pixel has grey level v on all three colour channels and is fully opaque.
  return p[0] == v && p[1] == v && p[2] == v && p[3] == 255;
}

TEST(QrImage, Version1LayoutMatchesTheModules) {
  const std::string link = "HELLO";  // fits version 1 at level M
  auto image = qr_image_for(link);
  ASSERT_TRUE(image);
  // 21 modules times 8 pixels, plus 32 pixels on each side: 168 + 64 = 232.
  EXPECT_EQ(image->width, 232);
  EXPECT_EQ(image->height, 232);
  auto code = qrcodegen::QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(link.c_str()),
                                               qrcodegen::QrCode::Ecc::MEDIUM, 1, 40, -1, false);
  ASSERT_EQ(code.getSize(), 21);
  for (int y = 0; y < 232; ++y) {
    for (int x = 0; x < 232; ++x) {
      bool quiet = x < 32 || y < 32 || x >= 200 || y >= 200;
      // Pixel 40 maps to module (40 - 32) / 8 = 1, while pixels 32 to 39 all share module 0.
      bool dark = !quiet && code.getModule((x - 32) / 8, (y - 32) / 8);
      ASSERT_TRUE(is_pixel(*image, x, y, dark ? 0 : 255)) << x << "," << y;
    }
  }
}

TEST(QrImage, StaysAtLevelMAndSmallestVersion) {
  // 14 bytes fit version 1 at level M; the encoder must not raise the level.
  auto image = qr_image_for("http://a.b/c?d");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 8 * 21 + 64);
  // 2331 bytes is the level-M limit of version 40; one more does not fit.
  auto largest = qr_image_for(std::string(2331, '\x01'));
  ASSERT_TRUE(largest);
  // Version 40 has 177 modules: 177 * 8 + 64 = 1480.
  EXPECT_EQ(largest->width, 1480);
  EXPECT_FALSE(qr_image_for(std::string(2332, '\x01')));
}

TEST(QrImage, KeepsEveryByteOfALinkWithNul) {
  // The length-taking constructor keeps the NUL and the two bytes after it. An encoder that
  // stopped at the NUL would draw the same code as for "ab".
  auto with_nul = qr_image_for(std::string("ab\0cd", 5));
  auto cut = qr_image_for("ab");
  ASSERT_TRUE(with_nul && cut);
  EXPECT_NE(with_nul->pixels, cut->pixels);
}

HubSnapshot with_link(const std::string& link) {
  HubSnapshot s;
  s.pairing = Pairing{"Desk", "linux", "123456", link, "/tmp"};
  return s;
}

TEST(UpdatePairingQr, NewTextureOnlyWhenTheLinkChanges) {
  test::RecordingTextures textures;
  GuiContext gui;
  gui.textures = &textures;
  DesktopApp app;

  update_pairing_qr(app, HubSnapshot{}, gui);
  EXPECT_FALSE(app.pairing_qr);
  EXPECT_TRUE(textures.loads.empty());

  update_pairing_qr(app, with_link("kw://pair/1"), gui);
  update_pairing_qr(app, with_link("kw://pair/1"), gui);
  ASSERT_EQ(textures.loads.size(), 1u);
  EXPECT_EQ(textures.loads[0].name, "pairing-qr");
  EXPECT_EQ(textures.loads[0].filter, TextureFilter::Nearest);
  ASSERT_TRUE(app.pairing_qr);
  EXPECT_EQ(app.pairing_qr->url, "kw://pair/1");
  ImTextureID first = app.pairing_qr->texture.id();

  // Gone and back with the same link: nothing new.
  update_pairing_qr(app, HubSnapshot{}, gui);
  update_pairing_qr(app, with_link("kw://pair/1"), gui);
  EXPECT_EQ(textures.loads.size(), 1u);
  EXPECT_TRUE(textures.released.empty());

  // A new link: a new texture, the old one released after it exists.
  update_pairing_qr(app, with_link("kw://pair/2"), gui);
  ASSERT_EQ(textures.loads.size(), 2u);
  ASSERT_EQ(textures.released.size(), 1u);
  EXPECT_EQ(textures.released[0], first);
  EXPECT_EQ(app.pairing_qr->url, "kw://pair/2");
  EXPECT_EQ(app.pairing_qr->texture.id(), textures.loads[1].id);
  EXPECT_EQ(textures.live(), 1);
}

TEST(UpdatePairingQr, LinkTooLongLeavesTheOldImage) {
  test::RecordingTextures textures;
  GuiContext gui;
  gui.textures = &textures;
  DesktopApp app;
  update_pairing_qr(app, with_link("kw://pair/1"), gui);
  ImTextureID first = app.pairing_qr->texture.id();
  const std::string too_long(5000, 'x');
  // 5000 bytes is past the 2331-byte limit, so no image can be made. The old texture and link
  // stay, and the repeated call loads nothing either.
  update_pairing_qr(app, with_link(too_long), gui);
  update_pairing_qr(app, with_link(too_long), gui);
  EXPECT_EQ(textures.loads.size(), 1u);
  EXPECT_TRUE(textures.released.empty());
  EXPECT_EQ(app.pairing_qr->url, "kw://pair/1");
  EXPECT_EQ(app.pairing_qr->texture.id(), first);
}

}  // namespace
}  // namespace kw
