// Fuzzes read_json_value, the document reader under the bridge status and
// nudge.json readers, against nlohmann's own parser: both must agree on what
// is JSON (apart from the strict points nlohmann does not apply itself: a
// byte-order mark, a NUL after the value, the depth limit) and on its value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "json/json_document_reader.h"
#include "reader_properties.h"

namespace {

constexpr std::size_t kMaxDepth = 16;

// Nesting depth of a value ("[]" is 1), without recursion.
std::size_t depth_of(const nlohmann::json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&root, 0}};
  while (!open.empty()) {
    auto [value, depth] = open.back();
    open.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *value) open.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const auto result = kw::read_json_value(body, kMaxDepth);
  FUZZ_CHECK(result.value.has_value() == result.error.empty());

  const bool bom = body.substr(0, 3) == "\xEF\xBB\xBF";
  const bool nul = body.find('\0') != std::string::npos;
  const nlohmann::json reference = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  const bool reference_ok = !reference.is_discarded();

  if (result.value) {
    FUZZ_CHECK(!bom && !nul && reference_ok);
    FUZZ_CHECK(*result.value == reference);
    FUZZ_CHECK(depth_of(*result.value) <= kMaxDepth);
    // Whitespace after the value changes nothing; another byte refuses it,
    // unless it carries on a number at the top level.
    kw::fuzz::for_each_appended_byte(body, [&](unsigned char b) {
      std::string longer = body;
      longer.push_back(static_cast<char>(b));
      const auto more = kw::read_json_value(longer, kMaxDepth);
      if (kw::fuzz::is_json_whitespace(b)) {
        FUZZ_CHECK(more.value && *more.value == *result.value);
      } else if (result.value->is_number() && b >= '0' && b <= '9') {
        FUZZ_CHECK(!more.value || more.value->is_number());
      } else {
        FUZZ_CHECK(!more.value);
      }
    });
  } else if (reference_ok && !bom && !nul) {
    FUZZ_CHECK(depth_of(reference) > kMaxDepth);
  }
  return 0;
}
