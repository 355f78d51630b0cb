#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kw {

// The toolkit keeps characters in 16 bits. Each character above U+FFFF that
// a text draws is lent a code point of the private use area for drawing
// only; the least recently drawn one is taken back when all are lent.
class PrivateUseMap {
 public:
  static constexpr char16_t kFirst = 0xE000;
  static constexpr char16_t kLast = 0xF8FF;

  explicit PrivateUseMap(char16_t first = kFirst, char16_t last = kLast);

  // The code point lent to `cp`, marked drawn in `frame`. A character
  // without one gets a free one, or else the one least recently drawn
  // before `frame`, whose former character goes to `taken_back`. Nothing
  // when every code point is drawn in `frame`.
  std::optional<char16_t> lend(char32_t cp, std::uint64_t frame, std::optional<char32_t>& taken_back);

  // The code point already lent to `cp`, marked drawn in `frame`.
  std::optional<char16_t> touch(char32_t cp, std::uint64_t frame);

  // The character `pua` is lent to, if any.
  std::optional<char32_t> character(char16_t pua) const;

  static bool is_private_use(char32_t cp) { return cp >= kFirst && cp <= kLast; }

 private:
  struct Loan {
    char32_t cp = 0;
    std::uint64_t drawn = 0;
  };
  char16_t first_;
  std::vector<Loan> loans_;  // per code point from `first_`; cp 0 when free
  std::unordered_map<char32_t, char16_t> lent_;
  std::uint64_t exhausted_in_ = 0;  // a frame in which nothing could be taken back
};

// `utf8` as the toolkit is to draw it: each character above U+FFFF replaced
// by what `above_bmp` gives for it, private-use characters of the text
// itself by U+FFFD (so they never show a glyph lent to another character),
// and variation selectors left out (no face draws them; they only choose
// between text and emoji looks). Nothing when the text draws as it is.
std::optional<std::string> text_for_drawing(std::string_view utf8,
                                            const std::function<char16_t(char32_t)>& above_bmp);

}  // namespace kw
