// Fuzzes parse_status_line, the one part of a response head the HTTP layer
// reads itself, against the grammar written out as a pattern: "HTTP/d.d ddd",
// then nothing or a space and a reason of tabs and printable ASCII.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "hub/http_rules.h"

namespace {

std::optional<int> expected_status(std::string_view line) {
  constexpr std::string_view kPattern = "HTTP/d.d ddd";
  if (line.size() < kPattern.size()) return std::nullopt;
  for (std::size_t i = 0; i < kPattern.size(); ++i) {
    const char c = line[i];
    if (kPattern[i] == 'd' ? !(c >= '0' && c <= '9') : c != kPattern[i]) return std::nullopt;
  }
  if (line.size() > kPattern.size() && line[kPattern.size()] != ' ') return std::nullopt;
  for (std::size_t i = kPattern.size() + 1; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return std::nullopt;
  }
  return std::stoi(std::string(line.substr(9, 3)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const auto status = kw::parse_status_line(line);
  FUZZ_CHECK(status == kw::parse_status_line(line));
  FUZZ_CHECK(status == expected_status(line));
  if (status) FUZZ_CHECK(*status >= 0 && *status <= 999);
  // The same for the line with any one byte more; an accepted line keeps its
  // code whenever the longer one is accepted.
  if (size <= 64) {
    for (int b = 0; b < 256; ++b) {
      const std::string longer = line + static_cast<char>(b);
      const auto more = kw::parse_status_line(longer);
      FUZZ_CHECK(more == expected_status(longer));
      if (status && more) FUZZ_CHECK(*more == *status);
      if (status && b == ' ') FUZZ_CHECK(more == status);
    }
  }
  return 0;
}
