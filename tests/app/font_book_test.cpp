#include "app/font_book.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/cjk_font.h"
#include "app/embedded_assets.h"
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

// Adding the fallback face costs no second atlas build until a text needs a
// character outside the base set.
TEST(FontBook, FallbackJoinsTheAtlasOnlyOnceATextNeedsIt) {
  namespace fs = std::filesystem;
  fs::path file = fs::temp_directory_path() / ("kw-fallback-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary)
      << std::string(reinterpret_cast<const char*>(kw_font_monospace), kw_font_monospace_size);
  test::HeadlessUi ui;
  ui.settle([] {});
  ui.fonts().add_fallback(read_whole_file(file.string()));
  fs::remove(file);
  EXPECT_FALSE(ui.fonts().needs_rebuild());
  ui.fonts().note_text("caf\xc3\xa9 \xe2\x80\x94 ok");  // é and an em dash: base set
  EXPECT_FALSE(ui.fonts().needs_rebuild());
  ui.fonts().note_text("\xd0\x96");  // Ж
  EXPECT_TRUE(ui.fonts().needs_rebuild());
}

}  // namespace
}  // namespace kw
