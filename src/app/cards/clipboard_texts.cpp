/*
 * Builds the clipboard card's info line from the entry's source, its length in code points and its
 * age.
 */
#include "app/cards/clipboard_texts.h"

#include "common/utf8_decode.h"

namespace kw {

std::size_t code_point_count(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++count) (void)next_code_point(utf8, pos);
  return count;
}

std::string clipboard_info_head(const ClipboardEntry& entry) {
  std::string line = "From ";
  line += entry.source.empty() ? std::string("unknown") : entry.source;
  line += " \u00b7 " + std::to_string(code_point_count(entry.text)) + " chars";
  return line;
}

std::string clipboard_age_suffix(const ClipboardEntry& entry, std::optional<std::uint64_t> now_ms) {
  // An updatedAt of 0 means the time is unknown, so there is no suffix. Updated at 1000 with now
  // 45500 gives "44s ago"; with now 61000 it gives "1m ago".
  if (entry.updatedAt == 0) return {};
  std::uint64_t age = 0;
  if (now_ms && *now_ms > entry.updatedAt) age = *now_ms - entry.updatedAt;
  if (age < 60000) return " \u00b7 " + std::to_string(age / 1000) + "s ago";
  return " \u00b7 " + std::to_string(age / 60000) + "m ago";
}

std::string clipboard_info_line(const ClipboardEntry& entry, std::optional<std::uint64_t> now_ms) {
  return clipboard_info_head(entry) + clipboard_age_suffix(entry, now_ms);
}

}  // namespace kw
