/*
 * Checks that utf8_to_latin1 converts valid UTF-8 byte for byte to Latin-1 when every code point
 * is at most U+00FF, empty input and NULs included. Any higher code point, or input that is
 * invalid, cut short or overlong, gives std::nullopt instead of a partial result.
 */
#include "app/platform/clipboard/x11_text_forms.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

using namespace std::string_literals;

TEST(Utf8ToLatin1, EveryCharacterUpToFfOrNothing) {
  const struct {
    std::string utf8;
    std::optional<std::string> latin1;
  } cases[] = {
      {"", ""s},
      {"plain\n\t", "plain\n\t"s},
      {"a\0b"s, "a\0b"s},
      {"caf\u00e9 \u00a0\u00ff", "caf\xe9 \xa0\xff"s},
      {"\u0100", std::nullopt},
      {"ok \u2713", std::nullopt},
      {"\U0001F600", std::nullopt},
      {"caf\xe9", std::nullopt},      // not UTF-8
      {"\xc3", std::nullopt},         // cut short
      {"\xc0\xa9", std::nullopt},     // overlong
  };
  // Printing c.utf8 names the failing case; for the NUL case the stream stops at the first NUL, so
  // only "a" shows.
  for (const auto& c : cases) EXPECT_EQ(utf8_to_latin1(c.utf8), c.latin1) << c.utf8;
}

}  // namespace
}  // namespace kw
