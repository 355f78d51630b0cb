/*
 * Checks UTF-8 with ICU's U8_NEXT, which yields a negative code point for any ill-formed sequence.
 * Also widens each Latin-1 byte into UTF-8.
 */
#include "common/utf8.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace kw {

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string latin1_to_utf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char ch : latin1) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      // Bytes 0x80 and above take two UTF-8 bytes. For example, 0xE9 becomes 0xC3 followed by
      // 0xA9.
      out += static_cast<char>(0xc0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3f));
    }
  }
  return out;
}

}  // namespace kw
