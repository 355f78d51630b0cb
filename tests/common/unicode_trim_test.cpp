#include "common/unicode_trim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kw {
namespace {

TEST(RepairUtf8, ReplacesEachInvalidPartOnce) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain", "plain"},
      {"Gr\xc3\xb6\xc3\x9f" "e \xe6\x97\xa5", "Gr\xc3\xb6\xc3\x9f" "e \xe6\x97\xa5"},
      {"a\xff" "b", "a\xef\xbf\xbd" "b"},
      {"\xc3", "\xef\xbf\xbd"},                       // cut two-byte sequence
      {"\xe6\x97", "\xef\xbf\xbd"},                   // cut three-byte sequence: one U+FFFD
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},       // overlong: two
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(repair_utf8(c.in), c.out) << c.in;
}

TEST(TrimWhiteSpace, UnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n", ""},
      {"123456\n", "123456"},
      {"  12 345 \r\n", "12 345"},
      {"\xc2\xa0/home/u/a b.txt\xe2\x80\x83", "/home/u/a b.txt"},   // no-break space, em space
      {"\xe3\x80\x80x\xe2\x80\xa8", "x"},                         // ideographic space, line separator
      {"\x0b\x0c\xc2\x85x", "x"},                                 // VT, FF, NEL
      {"\xe2\x80\x8bx", "\xe2\x80\x8bx"},                         // zero-width space is not White_Space
      {"\xef\xbf\xbd ", "\xef\xbf\xbd"},
      {"a\xc2\xa0", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kw
