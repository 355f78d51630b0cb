/*
 * Checks is_valid_utf8 against a table of byte strings with the expected verdict for each, and
 * checks that latin1_to_utf8 turns each input byte into the code point of the same value.
 */
#include "common/utf8.h"
#include "common/utf8_encode.h"

#include <gtest/gtest.h>

#include <string>

namespace kw {
namespace {

using namespace std::string_literals;

// The table tests both sides of each limit: the last code point before the surrogates and the
// first after, U+10FFFF and past it, overlong forms of each length, cut-off sequences, bad
// continuation bytes and bytes that can never start a sequence.
TEST(IsValidUtf8, Table) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"nul\0inside"s, true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"\xED\x9F\xBF", true},            // U+D7FF, just below the surrogates
      {"\xEE\x80\x80", true},            // U+E000, just above
      {"\xF4\x8F\xBF\xBF", true},        // U+10FFFF
      {"\x80", false},                   // stray continuation
      {"\xC3", false},                   // truncated
      {"\xE2\x82", false},
      {"\xC3\x28", false},               // bad continuation
      {"\xE2\x28\xA1", false},
      {"\xC0\xAF", false},               // overlong
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xED\xA0\x80", false},           // surrogate
      {"\xED\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false},       // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFE", false},
      {"\xFF", false},
      {"ok\xFF", false},
  };
  for (const auto& c : cases) {
    // The loop gives no index, so PrintToString puts the failing bytes, escaped, into the message.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
  }
}

TEST(Latin1ToUtf8, EachByteIsItsCodePoint) {
  EXPECT_EQ(latin1_to_utf8(""), "");
  // The s suffix keeps the embedded NUL; a plain literal would end the std::string there.
  EXPECT_EQ(latin1_to_utf8("plain\0ascii\x7f"s), "plain\0ascii\x7f"s);
  // Each byte from 0x80 up must come out as the two-byte form of its own value, 0x80 itself
  // included.
  EXPECT_EQ(latin1_to_utf8("caf\xe9 \xa0\xff\x80"), "caf\u00e9 \u00a0\u00ff\u0080");
}

}  // namespace
}  // namespace kw
