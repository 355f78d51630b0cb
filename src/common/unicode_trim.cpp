/*
 * Both repair and trim walk the text one code point at a time with next_code_point. Repair swaps
 * ill-formed sequences for U+FFFD, and trim drops White_Space characters from both ends.
 */
#include "common/unicode_trim.h"

#include <unicode/uchar.h>

#include "common/utf8_decode.h"
#include "common/utf8_encode.h"

namespace kw {

namespace {

bool is_white_space(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)) != 0; }

}  // namespace

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t start = pos;
    bool ok = true;
    char32_t cp = next_code_point(bytes, pos, &ok);
    // A well-formed character keeps its original bytes. Otherwise cp is U+FFFD, and pos has
    // already moved past the bad prefix.
    if (ok)
      out.append(bytes.substr(start, pos - start));
    else
      append_utf8(out, cp);
  }
  return out;
}

std::string_view trim_white_space(std::string_view utf8) {
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    std::size_t next = begin;
    if (!is_white_space(next_code_point(utf8, next))) break;
    begin = next;
  }
  // From the end: step back over continuation bytes to each character's start.
  std::size_t end = utf8.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
    std::size_t next = start;
    if (!is_white_space(next_code_point(utf8, next))) break;
    end = start;
  }
  return utf8.substr(begin, end - begin);
}

}  // namespace kw
