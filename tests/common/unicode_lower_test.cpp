#include "common/unicode_lower.h"

#include <gtest/gtest.h>

#include "common/utf8.h"

namespace kw {
namespace {

TEST(LowercaseFull, FullMappingsFinalSigmaAndNoTailoring) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"ROLE", "role"},
      {"Role", "role"},
      {"", ""},
      {"\xC3\x89milie", "\xC3\xA9milie"},            // Émilie
      {"\xC4\xB0", "i\xCC\x87"},                     // İ becomes i + combining dot above
      {"I", "i"},                                    // no Turkish dotless i
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ -> οδος, final ς
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},      // ΣΑ -> σα, sigma not final
      {"\xCE\x9F\xCE\xA3 \xCE\x9F", "\xCE\xBF\xCF\x82 \xCE\xBF"},  // ΟΣ Ο: final at the word's end
      {"\xE2\x84\xAA", "k"},                         // KELVIN SIGN
  };
  for (const Case& c : cases) EXPECT_EQ(lowercase_full(c.in), c.out) << c.in;
}

TEST(IsValidUtf8, AcceptsWellFormedAndRefusesIllFormed) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("receiver"));
  EXPECT_TRUE(is_valid_utf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xFF"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));              // truncated
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong "/"
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8(std::string_view("a\x80" "b", 3)));
}

}  // namespace
}  // namespace kw
