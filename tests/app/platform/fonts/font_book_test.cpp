#include "app/platform/fonts/font_book.h"

#include <gtest/gtest.h>
#include <imgui_freetype.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/desktop_app.h"
#include "app/platform/embedded_assets.h"
#include "app/platform/fonts/cjk_font.h"
#include "app/widgets.h"
#include "common/utf8_decode.h"
#include "common/utf8_encode.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

constexpr ImWchar kReplacement = 0xFFFD;

// The replacement character is baked at every size, yet the lookup tables
// stay as small as the rest of the base set, and it draws as before: as
// itself, and in place of characters that no face has.
TEST(FontBook, ReplacementCharacterDrawsWithoutFullSizeTables) {
  test::HeadlessUi ui;
  ui.settle([] {});
  for (auto [family, size] : {std::pair{FontFamily::Proportional, kBodyTextSize},
                              std::pair{FontFamily::Proportional, kHeadingTextSize},
                              std::pair{FontFamily::Monospace, kMonospaceTextSize}}) {
    ImFont* font = ui.fonts().get(family, size);
    EXPECT_LT(font->IndexLookup.Size, 0x3000) << size;
    EXPECT_LT(font->IndexAdvanceX.Size, 0x3000) << size;
    ASSERT_EQ(font->FallbackChar, kReplacement) << size;
    const ImFontGlyph* glyph = font->FindGlyph(kReplacement);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->Codepoint, kReplacement);
    const char* text = "\xef\xbf\xbd";  // U+FFFD
    EXPECT_FLOAT_EQ(font->CalcTextSizeA(size, 1000.0f, 0.0f, text).x, glyph->AdvanceX) << size;
    // A character the faces lack (private use) takes the same glyph.
    EXPECT_EQ(font->FindGlyph(0xE000), glyph);
    EXPECT_FLOAT_EQ(font->CalcTextSizeA(size, 1000.0f, 0.0f, "\xee\x80\x80").x, glyph->AdvanceX);
    EXPECT_NE(font->FindGlyph('A'), glyph);
  }
}


// A glyph that joins the cache later looks exactly as if ImGui's own
// FreeType builder had baked it with the atlas: same box, advance and pixels.
TEST(FontBook, CachedGlyphMatchesOneBakedWithTheAtlas) {
  for (auto [family, size] : {std::pair{FontFamily::Proportional, kBodyTextSize},
                              std::pair{FontFamily::Proportional, kHeadingTextSize},
                              std::pair{FontFamily::Monospace, kMonospaceTextSize}}) {
    test::HeadlessUi ui;
    ui.settle([] {});
    const char* zhe = "\xd0\x96";  // Ж, outside the base set
    const auto body = [&] {
      ImGui::Begin("t");
      label(ui.gui(), zhe, TextStyle{.size = size, .family = family});
      ImGui::End();
    };
    ui.frame(body);
    ui.frame(body);
    ImFont* font = ui.fonts().get(family, size);
    const ImFontGlyph* cached = font->FindGlyphNoFallback(0x0416);
    ASSERT_NE(cached, nullptr) << size;
    ASSERT_EQ(ui.last_change().uploads.size(), 1u);
    const GlyphUpload& upload = ui.last_change().uploads[0];

    // The same character baked by ImGui into an atlas of its own.
    ImFontAtlas reference;
    reference.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0416, 0x0416, 0};
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.OversampleH = cfg.OversampleV = 1;
    const bool mono = family == FontFamily::Monospace;
    reference.AddFontFromMemoryTTF(const_cast<unsigned char*>(mono ? kw_font_monospace : kw_font_proportional),
                                   static_cast<int>(mono ? kw_font_monospace_size : kw_font_proportional_size), size,
                                   &cfg, ranges);
    ASSERT_TRUE(reference.Build());
    const ImFontGlyph* baked = reference.Fonts[0]->FindGlyphNoFallback(0x0416);
    ASSERT_NE(baked, nullptr);
    EXPECT_FLOAT_EQ(cached->X0, baked->X0) << size;
    EXPECT_FLOAT_EQ(cached->Y0, baked->Y0) << size;
    EXPECT_FLOAT_EQ(cached->X1, baked->X1) << size;
    EXPECT_FLOAT_EQ(cached->Y1, baked->Y1) << size;
    EXPECT_FLOAT_EQ(cached->AdvanceX, baked->AdvanceX) << size;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    reference.GetTexDataAsAlpha8(&pixels, &w, &h);
    const int gw = static_cast<int>(baked->X1 - baked->X0), gh = static_cast<int>(baked->Y1 - baked->Y0);
    const int bx = static_cast<int>(std::lround(baked->U0 * w)), by = static_cast<int>(std::lround(baked->V0 * h));
    int differing = 0;
    for (int y = 0; y < gh; ++y) {
      for (int x = 0; x < gw; ++x) {
        if (pixels[(by + y) * w + bx + x] != upload.rgba[(static_cast<std::size_t>(y) * upload.side + x) * 4 + 3]) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << size;
    // Where the glyph sits in the atlas is where its pixels went.
    EXPECT_EQ(std::lround(cached->U0 * ImGui::GetIO().Fonts->TexWidth), upload.x);
    EXPECT_EQ(std::lround(cached->V0 * ImGui::GetIO().Fonts->TexHeight), upload.y);
  }
}


std::string cjk_run(char32_t first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) append_utf8(text, first + static_cast<char32_t>(i));
  return text;
}

// Whatever a text holds, the atlas keeps its size (within the texture limit),
// baking ends after a bounded number of frames, and the glyphs it could not
// take draw as the replacement character. A later text gets its glyphs by
// taking back those no longer drawn.
TEST(FontBook, NineThousandCjkCharactersLeaveTheAtlasBounded) {
  if (!first_regular_file(kCjkFontPaths)) GTEST_SKIP() << "no NotoSansCJK-Regular.ttc on this machine";
  test::HeadlessUi ui;
  ui.fonts().set_texture_limit(1536);
  ASSERT_TRUE(install_fonts(ui.fonts(), kCjkFontPaths));
  ui.settle([] {});
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const int width = atlas.TexWidth, height = atlas.TexHeight;
  EXPECT_LE(height, 1536);
  const std::string text = cjk_run(0x4E00, 9000);
  std::string shown;
  const auto body = [&] {
    ImGui::Begin("t");
    label(ui.gui(), shown);
    ImGui::End();
  };
  shown = text;
  int frames = 0;
  do {
    ui.frame(body);
  } while (ui.fonts().needs_rebuild() && ++frames < 400);
  EXPECT_FALSE(ui.fonts().needs_rebuild()) << "baking never ends";
  EXPECT_EQ(atlas.TexWidth, width);
  EXPECT_EQ(atlas.TexHeight, height);
  ImFont* font = ui.fonts().get(FontFamily::Proportional, kBodyTextSize);
  EXPECT_NE(font->FindGlyphNoFallback(0x4E00), nullptr);  // the text's start
  int baked = 0;
  for (char32_t c = 0x4E00; c < 0x4E00 + 9000; ++c) baked += font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
  EXPECT_GT(baked, 1000);
  EXPECT_LT(baked, 9000);
  EXPECT_EQ(font->FindGlyph(0x4E00 + 8999), font->FallbackGlyph);

  // Another text: its characters replace the ones no longer drawn.
  shown = cjk_run(0x6000, 200);
  frames = 0;
  do {
    ui.frame(body);
  } while (ui.fonts().needs_rebuild() && ++frames < 50);
  for (char32_t c = 0x6000; c < 0x6000 + 200; ++c) {
    ASSERT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << static_cast<unsigned>(c);
  }
  EXPECT_EQ(atlas.TexHeight, height);
}

// Characters above U+FFFF draw through a private-use code point lent to
// them, emoji as coloured glyphs of the emoji face; the text's own
// private-use characters never show a lent glyph.
TEST(FontBook, EmojiDrawInColourThroughALentCodePoint) {
  test::HeadlessUi ui;
  ui.settle([] {});
  const std::string grin = "\xf0\x9f\x98\x80";  // U+1F600
  DrawableText drawn;
  const auto body = [&] {
    ImGui::Begin("t");
    drawn = ui.fonts().text(FontFamily::Proportional, kBodyTextSize, grin);
    ImGui::End();
  };
  ui.frame(body);
  ui.frame(body);
  ASSERT_TRUE(drawn.mapped);
  std::size_t pos = 0;
  char32_t lent = next_code_point(*drawn.mapped, pos);
  EXPECT_TRUE(PrivateUseMap::is_private_use(lent));
  EXPECT_EQ(pos, drawn.mapped->size());
  const ImFontGlyph* glyph = drawn.font->FindGlyphNoFallback(static_cast<ImWchar>(lent));
  ASSERT_NE(glyph, nullptr);
  EXPECT_TRUE(glyph->Colored);
  EXPECT_GT(glyph->X1 - glyph->X0, 8.0f);  // scaled from the 136-pixel bitmaps to the text's size
  EXPECT_LT(glyph->X1 - glyph->X0, 16.0f);
  ASSERT_EQ(ui.last_change().uploads.size(), 1u);
  // The same code point typed into a text shows the replacement character.
  std::string own;
  append_utf8(own, lent);
  DrawableText typed = ui.fonts().text(FontFamily::Proportional, kBodyTextSize, own);
  EXPECT_EQ(typed.text(), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace kw
