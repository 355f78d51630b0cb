/*
 * Tests read_bridge_status, which turns a bridge status reply into a BridgeStatus. A body that is
 * not exactly one well-formed JSON value yields no value. Any valid JSON yields a status whose
 * mode, peer count and autoAccept come only from top-level members of the right type, defaulting
 * to "?", 0 and false. Further cases cover the 128-level nesting limit, a large peer array and the
 * fixed unreachable status.
 */
#include "bridge/bridge_status.h"

#include <gtest/gtest.h>

#include <string>

namespace kw {
namespace {

// Builds the expected status for a body that parsed; the third field is true for every parsed
// body, while bridge_status_unreachable leaves it false.
BridgeStatus reachable(std::string mode, std::uint64_t peers, bool auto_accept) {
  return BridgeStatus{std::move(mode), peers, true, auto_accept};
}

TEST(ReadBridgeStatus, ReachableBodies) {
  // Expected when a valid body has no usable member; note that {"mode":""} keeps the empty mode
  // instead of "?".
  const BridgeStatus unknown = reachable("?", 0, false);
  struct Case {
    std::string body;
    BridgeStatus status;
  } cases[] = {
      {R"({"mode":"open","peers":[{},{}],"autoAccept":true})", reachable("open", 2, true)},
      {R"({"mode":5,"peers":3})", unknown},
      {R"({"mode":""})", reachable("", 0, false)},
      {"{}", unknown},
      {"[]", unknown},
      {"null", unknown},
      {"\"open\"", unknown},
      {"12.5", unknown},
      {"true", unknown},
      {R"([{"mode":"open"}])", unknown},
      {R"({"autoAccept":"true"})", unknown},
      {R"({"autoAccept":false,"peers":[]})", unknown},
      {R"({"Mode":"open","PEERS":[1],"autoaccept":true})", unknown},
      {R"({"mode":{"a":"b"},"peers":{"0":1},"autoAccept":1})", unknown},
      {R"({"mode":null,"peers":null,"autoAccept":null})", unknown},
      // The last occurrence of a member counts, even when it is of the wrong type.
      {R"({"mode":"a","mode":"b"})", reachable("b", 0, false)},
      {R"({"mode":"a","mode":1})", unknown},
      {R"({"peers":[1,2],"peers":{}})", unknown},
      {R"({"peers":7,"peers":[1]})", reachable("?", 1, false)},
      {R"({"autoAccept":true,"autoAccept":"no"})", unknown},
      // Elements of any kind count once; nested members are not the bridge's.
      {R"({"peers":[[1,2],{"peers":[1,2,3]},"x",null,[]],"mode":"send"})", reachable("send", 5, false)},
      {R"({"x":{"mode":"inner","autoAccept":true},"y":[{"peers":[1]}]})", unknown},
      {R"({"x":{"mode":"inner"},"mode":"outer"})", reachable("outer", 0, false)},
      {"{\"mode\":\"caf\\u00e9 \xe6\x97\xa5\"}", reachable("caf\xc3\xa9 \xe6\x97\xa5", 0, false)},
      {" \t\r\n{\"mode\":\"a\"} \t\r\n", reachable("a", 0, false)},
      {R"({"n":1e308,"m":-0,"big":123456789012345678901234567890,"mode":"ok"})", reachable("ok", 0, false)},
  };
  // Every body here is valid JSON, so each must give a status; SCOPED_TRACE names the body that
  // failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto status = read_bridge_status(c.body);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, c.status);
  }
}

// Each of these must be refused whole. The cases are empty or blank text, data after the value
// (form feed is not JSON white space), and extensions such as comments, single quotes, trailing
// commas, NaN and leading zeros. Also refused are a byte-order mark, ill-formed UTF-8, a lone
// surrogate escape, and a raw NUL or tab inside or after the value.
TEST(ReadBridgeStatus, BodiesThatAreNotOneJsonValue) {
  const std::string cases[] = {
      "",
      " \r\n",
      "{} {}",
      "{}x",
      "{}\f",
      "[1]]",
      "{\"mode\":\"a\"",
      "[1,]",
      "{'mode':'a'}",
      "{\"mode\":\"a\",}",
      "/*c*/{}",
      "NaN",
      "01",
      "\xEF\xBB\xBF{}",
      "{\"mode\":\"\xff\"}",
      "{\"mode\":\"\xc0\xaf\"}",
      "{\"mode\":\"\xed\xa0\x80\"}",
      "{\"mode\":\"\\ud800\"}",
      "{\"mo\xe9\":1}",
      std::string("{\"mode\":\"a\0b\"}", 13),
      std::string("{}\0", 3),
      std::string("{}\0{}", 5),
      std::string("{\"mode\":\"a\"}\0 trailing", 22),
      "{\"mode\":\"tab\there\"}",
  };
  for (const auto& body : cases) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(read_bridge_status(body).has_value());
  }
}

// 128 nested arrays parse but 129 do not. In the object case the peers value sits 128 levels deep,
// so it is accepted but counts no peers because it is an object. One more enclosing object pushes
// it past the limit. The million-bracket inputs check that the limit holds without a call per
// level.
TEST(ReadBridgeStatus, NestingBeyond128LevelsFailsWithoutRecursing) {
  auto nested = [](std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  EXPECT_TRUE(read_bridge_status(nested(128)).has_value());
  EXPECT_FALSE(read_bridge_status(nested(129)).has_value());
  std::string objects = "{\"peers\":";
  for (int i = 0; i < 127; ++i) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_EQ(read_bridge_status(objects), reachable("?", 0, false));
  EXPECT_FALSE(read_bridge_status("{\"x\":" + objects + "}").has_value());
  EXPECT_FALSE(read_bridge_status(std::string(1000000, '[')).has_value());
  EXPECT_FALSE(read_bridge_status(nested(1000000)).has_value());
}

// 100000 elements, each an object with its own nested array, check that every top-level element is
// counted and the nested arrays add nothing.
TEST(ReadBridgeStatus, ManyPeersAreCounted) {
  std::string body = "{\"peers\":[";
  for (int i = 0; i < 100000; ++i) body += i ? ",{\"n\":[1]}" : "{\"n\":[1]}";
  body += "]}";
  EXPECT_EQ(read_bridge_status(body), reachable("?", 100000, false));
}

TEST(BridgeStatus, UnreachableValue) {
  // The unreachable status has an empty mode, zero peers and both flags false, unlike any parsed
  // result, whose third field is true.
  EXPECT_EQ(bridge_status_unreachable(), (BridgeStatus{"", 0, false, false}));
}

}  // namespace
}  // namespace kw
