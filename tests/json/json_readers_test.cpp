/*
 * Tests the two JSON readers: the document reader, which accepts any value under a strict grammar
 * and a container depth limit, and the record reader, which maps an object or positional array
 * onto a C++ struct through a constexpr field table. A probe struct with one field of each kind,
 * plus a nested record list, drives table tests of syntax, decoded values, depth, error texts,
 * per-field type rules and list reading. The last test checks that deeply nested or unclosed input
 * is handled without a crash.
 */
#include "json/json_document_reader.h"
#include "json/json_record_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw {
namespace {

using namespace std::string_literals;

// A record with one field of every kind, to exercise the layer apart from the hub records.
struct Inner {
  std::string tag;
  bool operator==(const Inner&) const = default;
};
struct Probe {
  std::string text;
  std::optional<std::string> maybe;
  // count and flag have non-zero defaults, so a body that leaves them untouched compares equal to
  // Probe{} and a body that sets them shows up as a difference.
  std::uint64_t count = 7;
  bool flag = true;
  std::vector<Inner> items;
  bool operator==(const Probe&) const = default;
};

// tag is marked Required, so an Inner element without it is refused; the Probe fields use the
// default presence, under which {} reads as Probe{}.
constexpr JsonField kInnerFields[] = {json_field<&Inner::tag>("tag", JsonPresence::Required)};
// The name given here is the one error texts use, as in "missing field `tag` in struct Inner".
constexpr auto kInner = json_record<Inner>("struct Inner", kInnerFields);
constexpr JsonField kProbeFields[] = {
    json_field<&Probe::text>("text"),   json_field<&Probe::maybe>("maybe"),
    json_field<&Probe::count>("count"), json_field<&Probe::flag>("flag"),
    json_list_field<&Probe::items>("items", kInner),
};
constexpr auto kProbe = json_record<Probe>("struct Probe", kProbeFields);

// Keeps only the value and drops the error text, for tests that only care whether the body was
// accepted.
std::optional<Probe> probe(std::string_view body) { return read_json_record(body, kProbe).value; }

// Builds depth copies of open, then middle, then depth copies of close; for example nested(2, "[",
// "]") gives "[[]]". The reserve matches the final size exactly.
std::string nested(std::size_t depth, const std::string& open, const std::string& close,
                   const std::string& middle = "") {
  std::string s;
  s.reserve(depth * (open.size() + close.size()) + middle.size());
  for (std::size_t i = 0; i < depth; ++i) s += open;
  s += middle;
  for (std::size_t i = 0; i < depth; ++i) s += close;
  return s;
}

struct SyntaxCase {
  std::string body;
  bool accepted;
};

// The strict grammar, through the document reader (which accepts any value).
TEST(JsonSyntax, StrictGrammarTable) {
  // Every case goes through read_json_value with a depth limit of 128, so only the grammar
  // decides. Only space, tab, CR and LF count as whitespace, a NUL anywhere is refused, comments
  // and non-JSON literals are refused, and strings must be valid UTF-8 with paired surrogates and
  // no raw byte below 0x20.
  const SyntaxCase cases[] = {
      {"", false},
      {" \t\r\n", false},
      {"\xEF\xBB\xBF{}", false},  // byte-order mark
      {"\xEF\xBB{}", false},
      {"{}", true},
      {" \t\r\n{} \t\r\n", true},
      {"{} x", false},
      {"{}{}", false},
      {"[] []", false},
      {"{}\f", false},
      {"\v{}", false},
      {"\xC2\xA0{}", false},      // no-break space is not whitespace
      {"{}"s + '\0', false},       // the lexer alone would take NUL for the end
      {"{}"s + '\0' + "x", false},
      {"[1]\n"s + '\0', false},
      {"\0"s, false},
      {" \0{}"s, false},
      {"\"a"s + '\0' + "b\"", false},
      {"[1,]", false},
      {"{\"a\":1,}", false},
      {"[1 2]", false},
      {"{\"a\":1 \"b\":2}", false},
      {"{\"a\" 1}", false},
      {"{a:1}", false},
      {"{'a':1}", false},
      {"/*c*/{}", false},
      {"{}//c", false},
      {"# c\n{}", false},
      {"NaN", false},
      {"Infinity", false},
      {"-Infinity", false},
      {"True", false},
      {"NULL", false},
      {"nul", false},
      {"true", true},
      {"null", true},
      {"01", false},
      {"-01", false},
      {"00", false},
      {"-", false},
      {"+1", false},
      {"1.", false},
      {".5", false},
      {"1e", false},
      {"1e+", false},
      {"0x10", false},
      {"-0", true},
      {"1E+3", true},
      {"-1.5e-3", true},
      {"18446744073709551616", true},  // a valid number, just not a u64
      {"\"\\x\"", false},
      {"\"\\'\"", false},
      {"\"\\u12\"", false},
      {"\"\\u12G4\"", false},
      {"\"\\U0041\"", false},
      {"\"\\ud800\"", false},          // lone high surrogate
      {"\"\\udc00\"", false},          // lone low surrogate
      {"\"\\ud800\\u0041\"", false},   // high surrogate not followed by a low one
      {"\"\\ud800x\\udc00\"", false},
      {"\"\\ud83d\\ude00\"", true},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", true},
      {"\"a\x01" "b\"", false},        // raw control byte
      {"\"a\tb\"", false},
      {"\"a\nb\"", false},
      {"\"a\x7f" "b\"", true},         // DEL is not a control byte in JSON
      {"\"\xC3\"", false},             // truncated sequence
      {"\"\xC0\xAF\"", false},         // overlong
      {"\"\xE0\x80\xAF\"", false},     // overlong
      {"\"\xED\xA0\x80\"", false},     // UTF-8-encoded surrogate
      {"\"\xF4\x90\x80\x80\"", false}, // above U+10FFFF
      {"\"\xFF\"", false},
      {"\"\x80\"", false},
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", true},
      {"\"unterminated", false},
      {"[", false},
      {"]", false},
      {"{\"a\":}", false},
  };
  // A case passes only if both agree: a value with an empty error when accepted, no value with a
  // non-empty error when refused.
  for (const auto& c : cases) {
    const auto result = read_json_value(c.body, 128);
    EXPECT_EQ(result.value.has_value(), c.accepted) << "body: " << testing::PrintToString(c.body)
                                                    << " error: " << result.error;
    EXPECT_EQ(result.error.empty(), c.accepted) << testing::PrintToString(c.body);
  }
}

TEST(JsonSyntax, EscapesAreDecodedAndNulIsKept) {
  const auto text = read_json_value("\"a\\u0000b\\u00e9\\ud83d\\ude00\\n\\/\"", 128);
  ASSERT_TRUE(text.value);
  EXPECT_EQ(text.value->get<std::string>(), "a\0b\xC3\xA9\xF0\x9F\x98\x80\n/"s);
}

TEST(JsonDocument, RepeatedKeyLastWinsAndTypesAreKept) {
  // Unlike the record reader, the document reader takes a repeated key: the later "a" replaces the
  // earlier one.
  const auto doc = read_json_value(R"({"a":1,"b":[true,null,-0,2.5],"a":"last"})", 128);
  ASSERT_TRUE(doc.value);
  EXPECT_EQ((*doc.value)["a"], "last");
  // -0 stays an integer and compares equal to the integer 0 in the expected document.
  EXPECT_TRUE((*doc.value)["b"][2].is_number_integer());
  EXPECT_EQ(*doc.value, nlohmann::json::parse(R"({"a":"last","b":[true,null,0,2.5]})"));
}

TEST(JsonDocument, DepthLimitCountsContainers) {
  // Each array counts as one level: 128 nested arrays fit a limit of 128, 129 do not.
  EXPECT_TRUE(read_json_value(nested(128, "[", "]"), 128).value);
  EXPECT_FALSE(read_json_value(nested(129, "[", "]"), 128).value);
  // Objects count the same way; the innermost scalar 1 adds no level.
  EXPECT_TRUE(read_json_value(nested(64, "{\"k\":", "}", "1"), 64).value);
  EXPECT_FALSE(read_json_value(nested(65, "{\"k\":", "}", "1"), 64).value);
  // A lone scalar needs no container, so a depth limit of 0 still accepts it.
  EXPECT_TRUE(read_json_value("5", 0).value);
}

TEST(JsonDocument, MillionOpenBracketsRefusedWithoutCrash) {
  const std::string body(1'000'000, '[');
  EXPECT_FALSE(read_json_value(body, 128).value);
  // With SIZE_MAX the depth limit plays no part, yet a million unclosed brackets must still be
  // refused without crashing.
  EXPECT_FALSE(read_json_value(body, SIZE_MAX).value);
}

// Each case searches the error text for one part, so the wording around it can change freely.
TEST(JsonFaults, DescriptionsCarryKindSubjectAndPosition) {
  const struct {
    std::string error;
    std::string part;
  } cases[] = {
      {read_json_value("{\n  \"a\": tru\n}", 128).error, "syntax error"},
      {read_json_value("{\n  \"a\": tru\n}", 128).error, "line 2"},
      {read_json_value("{}\n x", 128).error, "trailing characters at line 2, column 2"},
      {read_json_record("{\"count\":1,\n\"count\":1}", kProbe).error,
       "duplicate field `count` in struct Probe at line 2"},
      {read_json_record("{\"items\":[{}]}", kProbe).error, "missing field `tag` in struct Inner"},
      {read_json_record("{\"count\":-3}", kProbe).error, "negative number for `count`"},
      {read_json_record("{\"text\":null}", kProbe).error,
       "invalid type: null, expected a string for `text`"},
      {read_json_record_list("{}", kProbe).error, "expected a sequence of struct Probe"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(c.error.find(c.part), std::string::npos) << c.error << "\nlacks: " << c.part;
  }
}

// A case either names the record expected or, with nullopt, expects the body to be refused.
struct FieldCase {
  std::string body;
  std::optional<Probe> want;  // nullopt: refused
};

// Starts from a default Probe and applies the change, so each case states only the fields it sets.
Probe with(auto change) {
  Probe p;
  change(p);
  return p;
}

TEST(JsonRecord, FieldValueTable) {
  // count takes only plain non-negative integers up to UINT64_MAX: -0, fractions and exponents are
  // refused even when their value is integral. text takes strings only, maybe treats null as
  // absent, flag takes booleans only, and items takes arrays whose elements are objects or
  // one-element arrays. Known keys match case-sensitively after escapes are decoded, a known key
  // may appear once even if the first value is null, and unknown keys are skipped with any value.
  // The array form is positional in table order (text, maybe, count, flag, items), may be shorter
  // than the field list but not longer, and the top level must be an object or array.
  const FieldCase cases[] = {
      // unsigned 64-bit: plain digits only
      {R"({"count":0})", with([](Probe& p) { p.count = 0; })},
      {R"({"count":18446744073709551615})", with([](Probe& p) { p.count = UINT64_MAX; })},
      {R"({"count":18446744073709551616})", std::nullopt},
      {R"({"count":99999999999999999999999})", std::nullopt},
      {R"({"count":-1})", std::nullopt},
      {R"({"count":-0})", std::nullopt},
      {R"({"count":-18446744073709551617})", std::nullopt},
      {R"({"count":1.5})", std::nullopt},
      {R"({"count":2.0})", std::nullopt},
      {R"({"count":1e3})", std::nullopt},
      {R"({"count":1E3})", std::nullopt},
      {R"({"count":0e0})", std::nullopt},
      {R"({"count":"5"})", std::nullopt},
      {R"({"count":null})", std::nullopt},
      {R"({"count":true})", std::nullopt},
      {R"({"count":[]})", std::nullopt},
      {R"({"count":{}})", std::nullopt},
      // text: strings only
      {R"({"text":""})", with([](Probe& p) { p.text = ""; })},
      {R"({"text":"a\u0000b"})", with([](Probe& p) { p.text = "a\0b"s; })},
      {R"({"text":null})", std::nullopt},
      {R"({"text":1})", std::nullopt},
      {R"({"text":false})", std::nullopt},
      {R"({"text":[]})", std::nullopt},
      {R"({"text":{}})", std::nullopt},
      // optional text: string present, null absent
      {R"({"maybe":""})", with([](Probe& p) { p.maybe = ""; })},
      {R"({"maybe":"x"})", with([](Probe& p) { p.maybe = "x"; })},
      {R"({"maybe":null})", Probe{}},
      {R"({"maybe":null,"maybe":"x"})", std::nullopt},
      {R"({"maybe":0})", std::nullopt},
      {R"({"maybe":[]})", std::nullopt},
      // boolean
      {R"({"flag":false})", with([](Probe& p) { p.flag = false; })},
      {R"({"flag":1})", std::nullopt},
      {R"({"flag":"true"})", std::nullopt},
      {R"({"flag":null})", std::nullopt},
      // record list: array only, elements in either form
      {R"({"items":[]})", Probe{}},
      {R"({"items":[{"tag":"a"},["b"]]})",
       with([](Probe& p) { p.items = {{"a"}, {"b"}}; })},
      {R"({"items":null})", std::nullopt},
      {R"({"items":{}})", std::nullopt},
      {R"({"items":["a"]})", std::nullopt},
      {R"({"items":[[]]})", std::nullopt},
      {R"({"items":[["a","b"]]})", std::nullopt},
      // object form: keys
      {R"({"Count":5,"count":1})", with([](Probe& p) { p.count = 1; })},
      {R"({"c\u006funt":4})", with([](Probe& p) { p.count = 4; })},
      {R"({"count":1,"count":1})", std::nullopt},
      {R"({"x":1,"x":[1,{"y":null}],"x":"z"})", Probe{}},
      {R"({"x":{"count":"nested keys are not ours"}})", Probe{}},
      {R"({})", Probe{}},
      // array form
      {R"([])", Probe{}},
      {R"(["t"])", with([](Probe& p) { p.text = "t"; })},
      {R"(["t",null,3,false,[["i"]]])", with([](Probe& p) {
         p.text = "t";
         p.count = 3;
         p.flag = false;
         p.items = {{"i"}};
       })},
      {R"(["t",null,3,false,[],1])", std::nullopt},
      {R"([null])", std::nullopt},
      {R"(["t",])", std::nullopt},
      // top level: object or array only
      {R"(null)", std::nullopt},
      {R"("x")", std::nullopt},
      {R"(5)", std::nullopt},
      {R"(true)", std::nullopt},
  };
  for (const auto& c : cases) {
    // The result is compared as a whole, so a refused body must give no value and an accepted one
    // must match every field.
    const auto result = read_json_record(c.body, kProbe);
    EXPECT_EQ(result.value, c.want) << c.body << " error: " << result.error;
  }
}

TEST(JsonRecord, ListIsAllOrNothing) {
  EXPECT_EQ(read_json_record_list("[]", kInner).value, std::vector<Inner>{});
  EXPECT_EQ(read_json_record_list(R"([{"tag":"a"},["b"]])", kInner).value,
            (std::vector<Inner>{{"a"}, {"b"}}));
  // One bad element, the numeric tag in the middle, refuses the whole list; no partial list of the
  // good elements is returned.
  const auto bad = read_json_record_list(R"([{"tag":"a"},{"tag":1},{"tag":"c"}])", kInner);
  EXPECT_FALSE(bad.value);
  EXPECT_FALSE(bad.error.empty());
  // The top level must be an array, and each element a record in object or array form.
  EXPECT_FALSE(read_json_record_list("{}", kInner).value);
  EXPECT_FALSE(read_json_record_list("null", kInner).value);
  EXPECT_FALSE(read_json_record_list("[1]", kInner).value);
}

TEST(JsonRecord, DeepSkippedValuesNeedNoStack) {
  // Well-formed deep nesting under an unknown key is skipped and accepted.
  EXPECT_EQ(probe("{\"x\":" + nested(100'000, "[", "]") + ",\"count\":2}"),
            with([](Probe& p) { p.count = 2; }));
  EXPECT_EQ(probe("{\"x\":" + nested(100'000, "{\"k\":", "}", "null") + "}"), Probe{});
  // Unclosed: refused, at any place.
  const std::string million(1'000'000, '[');
  // An unclosed value is refused inside an object, at the top level, and through the list reader
  // alike.
  EXPECT_FALSE(probe("{\"x\":" + million));
  EXPECT_FALSE(probe(million));
  EXPECT_FALSE(read_json_record_list(million, kInner).value);
}

}  // namespace
}  // namespace kw
