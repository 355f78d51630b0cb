#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// One character-string of a DNS-SD TXT record, split at its first "=".
struct TxtEntry {
  std::string key;                   // valid UTF-8
  std::optional<std::string> value;  // raw bytes; absent when the string has no "="
};

// Reads TXT record data (length-prefixed character-strings) in record order.
// A string whose key is not valid UTF-8 is left out; a zero-length string or
// a length running past the end of the data ends the list.
std::vector<TxtEntry> read_txt_record(std::string_view rdata);

// The first entry whose key equals `key` once both are lower-cased, or null.
const TxtEntry* find_txt_entry(const std::vector<TxtEntry>& entries, std::string_view key);

// The value of `key` as text: `fallback` when the key is absent, empty when it
// has no value or the value is not valid UTF-8, otherwise the value unchanged.
std::string txt_text_or(const std::vector<TxtEntry>& entries, std::string_view key,
                        std::string_view fallback);

}  // namespace kw
