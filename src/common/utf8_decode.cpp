/*
 * Decodes one UTF-8 character at a time using the well-formed byte ranges. decode reports validity
 * through ok, and next_code_point turns every failure into U+FFFD.
 */
#include "common/utf8_decode.h"

namespace kw {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

char32_t decode(std::string_view text, std::size_t& pos, bool& ok) {
  ok = false;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(pos);
  if (c < 0x80) {
    ++pos;
    ok = true;
    return c;
  }
  int length = 0;
  char32_t cp = 0;
  // Narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and values above
  // U+10FFFF (F4). For example, E0 80 fails at 80, and only one byte is consumed.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2; cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3; cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4; cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return kReplacement;
  }
  std::size_t i = pos + 1;
  for (int k = 1; k < length; ++k, ++i) {
    if (i >= text.size()) {
      pos = i;
      return kReplacement;
    }
    unsigned char n = byte(i);
    // A failing byte is not consumed, so pos stops on it. For E2 82 41, the call consumes two
    // bytes, and the next call decodes 0x41.
    bool ok = k == 1 ? (n >= lo && n <= hi) : is_continuation(n);
    if (!ok) {
      pos = i;
      return kReplacement;
    }
    cp = (cp << 6) | (n & 0x3F);
  }
  pos = i;
  ok = true;
  return cp;
}

}  // namespace

char32_t next_code_point(std::string_view text, std::size_t& pos, bool* well_formed) {
  bool ok = false;
  char32_t cp = decode(text, pos, ok);
  if (well_formed != nullptr) *well_formed = ok;
  return ok ? cp : kReplacement;
}

}  // namespace kw
