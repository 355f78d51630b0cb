/*
 * Parses TXT record data into key/value entries and looks keys up case-insensitively, giving text
 * values with a fallback for missing keys.
 */
#include "discovery/txt_record.h"

#include <cstddef>

#include "common/unicode_lower.h"
#include "common/utf8.h"

namespace kw {

std::vector<TxtEntry> read_txt_record(std::string_view rdata) {
  std::vector<TxtEntry> entries;
  std::size_t pos = 0;
  while (pos < rdata.size()) {
    const std::size_t length = static_cast<unsigned char>(rdata[pos]);
    ++pos;
    // Either case stops parsing and drops the rest; e.g. a length byte of 5 with 4 bytes left ends
    // the list.
    if (length == 0 || length > rdata.size() - pos) break;
    const std::string_view text = rdata.substr(pos, length);
    pos += length;

    // Splits at the first "=", so "k=a=b" has value "a=b"; the key may be empty.
    const std::size_t eq = text.find('=');
    const std::string_view key = text.substr(0, eq);
    if (!is_valid_utf8(key)) continue;
    TxtEntry entry{std::string(key), std::nullopt};
    if (eq != std::string_view::npos) entry.value = std::string(text.substr(eq + 1));
    entries.push_back(std::move(entry));
  }
  return entries;
}

const TxtEntry* find_txt_entry(const std::vector<TxtEntry>& entries, std::string_view key) {
  const std::string wanted = lowercase_full(key);
  for (const TxtEntry& entry : entries) {
    // With duplicate keys, the first one in record order wins.
    if (lowercase_full(entry.key) == wanted) return &entry;
  }
  return nullptr;
}

std::string txt_text_or(const std::vector<TxtEntry>& entries, std::string_view key,
                        std::string_view fallback) {
  const TxtEntry* entry = find_txt_entry(entries, key);
  if (entry == nullptr) return std::string(fallback);
  if (!entry->value || !is_valid_utf8(*entry->value)) return std::string();
  return *entry->value;
}

}  // namespace kw
