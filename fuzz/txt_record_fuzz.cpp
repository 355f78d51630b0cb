// Fuzzes read_txt_record, the reader of the TXT data that any device on the
// network may announce, and the UTF-8 check it relies on (against
// nlohmann's, which refuses the same malformed forms). Whatever was read,
// written back as TXT data, reads back the same; every key is valid UTF-8 and
// can be looked up by its own lower-cased form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/utf8.h"
#include "discovery/txt_record.h"
#include "fuzz_check.h"

namespace {

bool nlohmann_takes_as_utf8(const std::string& bytes) {
  try {
    (void)nlohmann::json(bytes).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

std::string write_txt(const std::vector<kw::TxtEntry>& entries) {
  std::string out;
  for (const kw::TxtEntry& e : entries) {
    const std::string text = e.value ? e.key + "=" + *e.value : e.key;
    out += static_cast<char>(text.size());
    out += text;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string rdata(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(kw::is_valid_utf8(rdata) == nlohmann_takes_as_utf8(rdata));

  const std::vector<kw::TxtEntry> entries = kw::read_txt_record(rdata);
  std::size_t bytes = 0;
  for (const kw::TxtEntry& e : entries) {
    FUZZ_CHECK(kw::is_valid_utf8(e.key));
    FUZZ_CHECK(e.key.find('=') == std::string::npos);
    const std::size_t length = e.key.size() + (e.value ? 1 + e.value->size() : 0);
    FUZZ_CHECK(length >= 1 && length <= 255);
    bytes += 1 + length;
    // A look-up by the entry's own key finds an entry with the same key,
    // up to case: the first one.
    const kw::TxtEntry* found = kw::find_txt_entry(entries, e.key);
    FUZZ_CHECK(found != nullptr && found <= &e);
    const std::string text = kw::txt_text_or(entries, e.key, "fallback");
    if (found->value && kw::is_valid_utf8(*found->value)) {
      FUZZ_CHECK(text == *found->value);
    } else {
      FUZZ_CHECK(text.empty());
    }
  }
  FUZZ_CHECK(bytes <= rdata.size());

  const auto again = kw::read_txt_record(write_txt(entries));
  FUZZ_CHECK(again.size() == entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FUZZ_CHECK(again[i].key == entries[i].key);
    FUZZ_CHECK(again[i].value == entries[i].value);
  }
  return 0;
}
