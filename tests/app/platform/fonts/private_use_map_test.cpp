/*
 * Checks that a map lends code points from a fixed private-use range to characters, gives a
 * character the same code point again, takes back the one drawn longest ago when the range is
 * full, and lends nothing while every one was drawn in the current frame. Also checks that
 * text_for_drawing returns nothing when text needs no change, and otherwise swaps in lent code
 * points, turns the text's own private-use characters into U+FFFD and drops variation selectors.
 */
#include "app/platform/fonts/private_use_map.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(PrivateUseMap, LendsOneCodePointPerCharacterAndTakesBackTheLeastRecentlyDrawn) {
  // Both bounds are lent, so three characters fill the range and a fourth must take one back.
  PrivateUseMap map(0xE000, 0xE002);
  std::optional<char32_t> back;
  EXPECT_EQ(map.lend(0x1F600, 1, back), u'\uE000');
  EXPECT_EQ(map.lend(0x1F44D, 1, back), u'\uE001');
  EXPECT_EQ(map.lend(0x1F600, 1, back), u'\uE000');  // the same again
  EXPECT_EQ(map.lend(0x20000, 2, back), u'\uE002');
  EXPECT_FALSE(back);
  // Frame 3 draws U+1F600 and U+20000 again, which leaves U+1F44D, last drawn in frame 1, as the
  // oldest.
  map.lend(0x1F600, 3, back);
  map.lend(0x20000, 3, back);
  // Full: the one drawn longest ago (U+1F44D, frame 1) goes.
  EXPECT_EQ(map.lend(0x1F680, 4, back), u'\uE001');
  EXPECT_EQ(back, char32_t{0x1F44D});
  EXPECT_EQ(map.character(0xE001), char32_t{0x1F680});
  EXPECT_EQ(map.character(0xE000), char32_t{0x1F600});
  EXPECT_EQ(map.character(0xE003), std::nullopt);
}

TEST(PrivateUseMap, NothingWhenEveryCodePointIsDrawnInThisFrame) {
  PrivateUseMap map(0xE000, 0xE001);
  std::optional<char32_t> back;
  map.lend(0x1F600, 5, back);
  map.lend(0x1F601, 5, back);
  // Both code points were drawn in frame 5, so nothing can be taken back until frame 6.
  EXPECT_EQ(map.lend(0x1F602, 5, back), std::nullopt);
  EXPECT_EQ(map.lend(0x1F600, 5, back), u'\uE000');  // lent ones still answer
  EXPECT_EQ(map.lend(0x1F602, 6, back), u'\uE000');
}

TEST(TextForDrawing, MapsOnlyWhatTheToolkitCannotDrawAsItIs) {
  const auto lend = [](char32_t cp) { return cp == 0x1F600 ? u'\uE005' : u'\uE006'; };
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"plain", std::nullopt},
      {"caf\xc3\xa9 \xe4\xbd\xa0\xe5\xa5\xbd", std::nullopt},          // é 你好
      {"\xff broken", std::nullopt},                                   // ImGui shows U+FFFD itself
      {"a\xf0\x9f\x98\x80" "b", "a\xee\x80\x85" "b"},                  // 😀 -> U+E005
      {"\xf0\xa0\x80\x80", "\xee\x80\x86"},                            // U+20000
      {"x\xee\x80\x85", "x\xef\xbf\xbd"},                              // the text's own U+E005
      {"\xe2\x9d\xa4\xef\xb8\x8f!", "\xe2\x9d\xa4!"},                  // ❤ + VS16
      {"\xf3\xa0\x84\x80" "z", "z"},                                   // VS17
  };
  for (const Case& c : cases) EXPECT_EQ(text_for_drawing(c.in, lend), c.out) << c.in;
}

}  // namespace
}  // namespace kw
