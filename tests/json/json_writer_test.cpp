/*
 * Checks write_compact_json against exact expected strings: how string contents are escaped,
 * including control bytes and invalid UTF-8, and that objects come out with no spaces and with
 * keys ordered by their bytes.
 */
#include "json/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace kw {
namespace {

using nlohmann::json;

// In the expected output only the quote, the backslash and bytes below 0x20 are escaped; slash,
// DEL and valid multi-byte UTF-8 pass through unchanged, and a lead byte cut off at the end is
// replaced as well.
TEST(WriteCompactJson, StringEscapes) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"hi", "\"hi\""},
      {"", "\"\""},
      {"say \"x\"", "\"say \\\"x\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"a/b", "\"a/b\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x0b\x1a\x1f", 5), "\"\\u0000\\u0001\\u000b\\u001a\\u001f\""},
      {" \x7f", "\" \x7f\""},
      {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \xe2\x80\xa8", "\"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \xe2\x80\xa8\""},
      // Invalid UTF-8 never throws; each bad sequence becomes U+FFFD.
      {"a\xff" "b", "\"a\xef\xbf\xbd" "b\""},
      {"end\xc3", "\"end\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(write_compact_json(json(c.text)), c.written);
  }
}

TEST(WriteCompactJson, CompactWithKeysInByteOrder) {
  json value = {{"text", "hi"}, {"source", "Desktop"}};
  EXPECT_EQ(write_compact_json(value), "{\"source\":\"Desktop\",\"text\":\"hi\"}");
  // {"source":"Desktop","text":"hi"} is 1+8+1+9+1+6+1+4+1 = 32 bytes; with an empty text the two
  // bytes of hi go, giving 30.
  EXPECT_EQ(write_compact_json(value).size(), 32u);
  EXPECT_EQ(write_compact_json(json{{"source", "Desktop"}, {"text", ""}}).size(), 30u);
  EXPECT_EQ(write_compact_json(json{{"mode", "receive"}}), "{\"mode\":\"receive\"}");

  // Byte order puts uppercase B (0x42) before a and b, and '~' (0x7e) before the key whose first
  // UTF-8 byte is 0xc3.
  json mixed = json::object();
  mixed["\xc3\xa9"] = 1;
  mixed["~"] = 2;
  mixed["b"] = 3;
  mixed["a"] = json::array({1, 2.5, true, nullptr, json::object()});
  mixed["B"] = "x";
  EXPECT_EQ(write_compact_json(mixed),
            "{\"B\":\"x\",\"a\":[1,2.5,true,null,{}],\"b\":3,\"~\":2,\"\xc3\xa9\":1}");
}

}  // namespace
}  // namespace kw
