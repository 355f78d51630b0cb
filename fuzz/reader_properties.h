#pragma once

// The properties every whole-body reader must have, whatever the bytes:
// - the same body gives the same answer every time;
// - an accepted body carries no description, a refused one no value;
// - an accepted body is valid JSON (as nlohmann's own parser sees it) with no
//   byte-order mark, and stays accepted, with the same value, when any JSON
//   whitespace byte follows it;
// - an accepted body is refused when any other byte follows it;
// - what an accepted body gave, written back as JSON in either form, reads
//   back to the same value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "record_json.h"

namespace kw::fuzz {

inline bool is_json_whitespace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Calls `fn(byte)` for the bytes worth appending to `body`: the whitespace
// bytes, the ones that could carry on or close a value, and four more picked
// from the body's hash, so that across inputs every byte value gets its turn
// while one input costs a few dozen reads, not 256.
template <typename Fn>
void for_each_appended_byte(std::string_view body, Fn&& fn) {
  static constexpr unsigned char kChosen[] = {' ', '\t', '\n', '\r', 0, '\f', '\v', 0x1f, '0', '-',
                                              '+', '.', 'e', 'E', 'x', '"', '[', ']', '{', '}',
                                              ',', ':', '/', '\\', 0x7f, 0x80, 0xc3, 0xef, 0xff};
  for (unsigned char b : kChosen) fn(b);
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : body) hash = (hash ^ c) * 16777619u;
  for (int i = 0; i < 4; ++i) fn(static_cast<unsigned char>(hash >> (8 * i)));
}

template <typename Reader>
void check_reader(const std::uint8_t* data, std::size_t size, Reader read) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const auto first = read(body);
  const auto again = read(body);
  FUZZ_CHECK(first.value.has_value() == again.value.has_value());
  FUZZ_CHECK(first.error == again.error);
  FUZZ_CHECK(first.value.has_value() == first.error.empty());
  if (!first.value) return;
  FUZZ_CHECK(*first.value == *again.value);

  FUZZ_CHECK(body.substr(0, 3) != "\xEF\xBB\xBF");
  FUZZ_CHECK(nlohmann::json::accept(body));

  for_each_appended_byte(body, [&](unsigned char b) {
    std::string longer = body;
    longer.push_back(static_cast<char>(b));
    const auto result = read(longer);
    if (is_json_whitespace(b)) {
      FUZZ_CHECK(result.value.has_value());
      FUZZ_CHECK(*result.value == *first.value);
    } else {
      FUZZ_CHECK(!result.value.has_value());
      FUZZ_CHECK(!result.error.empty());
    }
  });

  for (Form form : {Form::Object, Form::Array}) {
    const std::string written = to_json(*first.value, form).dump();
    const auto back = read(written);
    FUZZ_CHECK(back.value.has_value());
    FUZZ_CHECK(*back.value == *first.value);
  }
}

}  // namespace kw::fuzz
