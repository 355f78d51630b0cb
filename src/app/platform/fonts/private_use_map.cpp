/*
 * Lends private-use code points to characters above U+FFFF and rewrites UTF-8 text so that the
 * toolkit can draw it in 16 bits. A fixed table of loans, one per code point from first_, is kept
 * in step with lent_, which maps each character back to its code point. Both lend and touch stamp
 * a loan with the frame it was last drawn in. text_for_drawing leaves the choice of code point to
 * the caller's above_bmp.
 */
#include "app/platform/fonts/private_use_map.h"

#include "common/utf8_decode.h"
#include "common/utf8_encode.h"

namespace kw {

// One loan per code point, both ends included: the default range 0xE000 to 0xF8FF gives 6400
// loans.
PrivateUseMap::PrivateUseMap(char16_t first, char16_t last)
    : first_(first), loans_(static_cast<std::size_t>(last - first + 1)) {}

std::optional<char16_t> PrivateUseMap::touch(char32_t cp, std::uint64_t frame) {
  auto it = lent_.find(cp);
  if (it == lent_.end()) return std::nullopt;
  loans_[it->second - first_].drawn = frame;
  return it->second;
}

std::optional<char16_t> PrivateUseMap::lend(char32_t cp, std::uint64_t frame,
                                            std::optional<char32_t>& taken_back) {
  taken_back.reset();
  if (std::optional<char16_t> pua = touch(cp, frame)) return pua;
  // A scan in this frame already found nothing to take back, so later requests in the same frame
  // fail at once instead of scanning again.
  if (exhausted_in_ == frame) return std::nullopt;
  std::optional<std::size_t> best;
  // The first free loan wins outright. Otherwise the strict comparison keeps the lowest index
  // among loans drawn equally long ago.
  for (std::size_t i = 0; i < loans_.size(); ++i) {
    if (loans_[i].cp == 0) {
      best = i;
      break;
    }
    // Loans drawn in this frame are on screen, so they are never taken back.
    if (loans_[i].drawn >= frame) continue;
    if (!best || loans_[i].drawn < loans_[*best].drawn) best = i;
  }
  if (!best) {
    exhausted_in_ = frame;
    return std::nullopt;
  }
  Loan& loan = loans_[*best];
  // Erasing the old character from lent_ stops touch from finding it. The caller gets that
  // character in taken_back.
  if (loan.cp != 0) {
    taken_back = loan.cp;
    lent_.erase(loan.cp);
  }
  loan = Loan{cp, frame};
  // The code point is first_ plus the loan's index: index 5 in the default range gives 0xE005.
  auto pua = static_cast<char16_t>(first_ + *best);
  lent_[cp] = pua;
  return pua;
}

std::optional<char32_t> PrivateUseMap::character(char16_t pua) const {
  // Code points outside the table, or free ones, map to no character.
  if (pua < first_ || pua - first_ >= static_cast<int>(loans_.size())) return std::nullopt;
  const Loan& loan = loans_[pua - first_];
  if (loan.cp == 0) return std::nullopt;
  return loan.cp;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_variation_selector(char32_t cp) { return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF); }

bool needs_mapping(char32_t cp) {
  return cp > 0xFFFF || PrivateUseMap::is_private_use(cp) || is_variation_selector(cp);
}

}  // namespace

std::optional<std::string> text_for_drawing(std::string_view utf8,
                                            const std::function<char16_t(char32_t)>& above_bmp) {
  // Most texts need nothing: find the first character that does.
  std::size_t pos = 0;
  // A value of utf8.size() means no character needs mapping.
  std::size_t first = utf8.size();
  while (pos < utf8.size()) {
    // ASCII bytes never need mapping, so they are skipped without decoding.
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t start = pos;
    if (needs_mapping(next_code_point(utf8, pos))) {
      first = start;
      break;
    }
  }
  if (first == utf8.size()) return std::nullopt;
  // The prefix scanned so far needs no change and is copied as it is.
  std::string out(utf8.substr(0, first));
  pos = first;
  while (pos < utf8.size()) {
    std::size_t start = pos;
    char32_t cp = next_code_point(utf8, pos);
    if (!needs_mapping(cp)) {
      out.append(utf8.substr(start, pos - start));
    } else if (is_variation_selector(cp)) {
      // Variation selectors are dropped, and nothing is appended for them.
      continue;
    } else if (cp > 0xFFFF) {
      append_utf8(out, above_bmp(cp));
    } else {
      // Only the text's own private-use characters reach here; they become U+FFFD.
      append_utf8(out, kReplacement);
    }
  }
  return out;
}

}  // namespace kw
