/*
 * Converts UTF-8 to ISO 8859-1 by writing each code point as one byte (U+00E9, bytes C3 A9,
 * becomes E9); malformed input or any code point above U+00FF gives nothing.
 */
#include "app/platform/clipboard/x11_text_forms.h"

#include "common/utf8_decode.h"

namespace kw {

std::optional<std::string> utf8_to_latin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    bool well_formed = true;
    char32_t cp = next_code_point(utf8, pos, &well_formed);
    if (!well_formed || cp > 0xff) return std::nullopt;
    out.push_back(static_cast<char>(cp));
  }
  return out;
}

}  // namespace kw
