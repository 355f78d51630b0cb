// Fuzzes parse_nudge_state, the reader of nudge.json. A refused file gives the
// defaults and nothing else; an accepted one must be valid JSON whose members
// (or elements) are exactly what was returned; whatever is returned saves and
// loads back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/prompt/nudge_state.h"
#include "fuzz_check.h"
#include "json/json_document_reader.h"
#include "reader_properties.h"

namespace {

using kw::NudgeState;

// What the value read by the document reader says the state is, given that
// the nudge reader accepted the bytes.
void check_against_document(const std::string& bytes, const NudgeState& state) {
  const auto document = kw::read_json_value(bytes, 1u << 20);
  FUZZ_CHECK(document.value.has_value());
  const nlohmann::json& value = *document.value;
  FUZZ_CHECK(value.is_object() || value.is_array());
  nlohmann::json last_prompt, never;
  if (value.is_object()) {
    if (value.contains("last_prompt")) last_prompt = value["last_prompt"];
    if (value.contains("never")) never = value["never"];
  } else {
    FUZZ_CHECK(value.size() <= 2);
    if (value.size() >= 1) last_prompt = value[0];
    if (value.size() == 2) never = value[1];
  }
  if (last_prompt.is_null()) {
    FUZZ_CHECK(state.last_prompt == 0);
  } else {
    FUZZ_CHECK(last_prompt.is_number_unsigned());
    FUZZ_CHECK(last_prompt.get<std::uint64_t>() == state.last_prompt);
  }
  if (never.is_null()) {
    FUZZ_CHECK(!state.never);
  } else {
    FUZZ_CHECK(never.is_boolean() && never.get<bool>() == state.never);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const NudgeState state = kw::parse_nudge_state(bytes);
  FUZZ_CHECK(state == kw::parse_nudge_state(bytes));
  FUZZ_CHECK(kw::parse_nudge_state(kw::format_nudge_state(state)) == state);

  if (state == NudgeState{}) return 0;  // refused, or accepted with the defaults
  // Only an accepted file gives anything but the defaults.
  FUZZ_CHECK(bytes.substr(0, 3) != "\xEF\xBB\xBF");
  check_against_document(bytes, state);
  kw::fuzz::for_each_appended_byte(bytes, [&](unsigned char b) {
    std::string longer = bytes;
    longer.push_back(static_cast<char>(b));
    const NudgeState more = kw::parse_nudge_state(longer);
    FUZZ_CHECK(more == (kw::fuzz::is_json_whitespace(b) ? state : NudgeState{}));
  });
  return 0;
}
