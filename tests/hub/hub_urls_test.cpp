/*
 * Checks how hub URLs are built: identifiers are percent-encoded as a single path segment and
 * appended to the base URL exactly as given. A table fixes the encoder's output byte by byte,
 * string checks pin the joining rules, and a final test sends hostile identifiers through the real
 * HTTP client to a loopback server to see the target the server receives.
 */
#include "hub/hub_urls.h"

#include <gtest/gtest.h>

#include <string>

#include "hub/http_client.h"
#include "support/loopback_http_server.h"

namespace kw {
namespace {

// Only letters, digits and "-._~" are kept; every other byte becomes %XX with uppercase hex. "."
// and ".." are encoded in full so they cannot act as dot segments, while "..." and ".hidden" stay
// as they are.
TEST(PercentEncodePathSegment, Table) {
  struct Case {
    std::string id;
    std::string encoded;
  } cases[] = {
      {"a1B2-c3.d4_e5~f6", "a1B2-c3.d4_e5~f6"},
      {"3f2a9c1e-0b7d-4e21-9a55-7c1f0e2d4b88", "3f2a9c1e-0b7d-4e21-9a55-7c1f0e2d4b88"},
      {"", ""},
      {"a/b", "a%2Fb"},
      {"../../api/clipboard", "..%2F..%2Fapi%2Fclipboard"},
      {"x?y=1", "x%3Fy%3D1"},
      {"x#frag", "x%23frag"},
      {"100%", "100%25"},
      {"two words", "two%20words"},
      {"+:@!$&'()*,;=", "%2B%3A%40%21%24%26%27%28%29%2A%2C%3B%3D"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {".hidden", ".hidden"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {"\xe6\x97\xa5", "%E6%97%A5"},
      {std::string("a\0b\r\n", 5), "a%00b%0D%0A"},
      {"back\\slash", "back%5Cslash"},
  };
  // The NUL case is built with an explicit length of 5 so the embedded zero byte is part of the
  // input.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(percent_encode_path_segment(c.id), c.encoded);
  }
}

// No slash handling or parsing is done on the base: a trailing slash gives "//", a query in the
// base stays before the path, and an empty base yields the bare path.
TEST(HubUrls, ActionUrlsAppendToTheBaseAsItStands) {
  EXPECT_EQ(session_action_url("http://127.0.0.1:8080", "s-1", "accept"),
            "http://127.0.0.1:8080/api/sessions/s-1/accept");
  EXPECT_EQ(session_action_url("http://h/base/", "a/b", "decline"),
            "http://h/base//api/sessions/a%2Fb/decline");
  EXPECT_EQ(session_action_url("http://h", "..", "accept"), "http://h/api/sessions/%2E%2E/accept");
  EXPECT_EQ(trusted_device_url("http://h:1", "dev 1?x"), "http://h:1/api/trusted/dev%201%3Fx");
  EXPECT_EQ(trusted_device_url("http://h:1", "d1"), "http://h:1/api/trusted/d1");
  EXPECT_EQ(clipboard_url("http://h:1"), "http://h:1/api/clipboard");
  EXPECT_EQ(notifications_url("http://h:1?q"), "http://h:1?q/api/notifications");
  EXPECT_EQ(clipboard_url(""), "/api/clipboard");
}

// The server records the target as received, so these checks show the HTTP client does not undo
// the encoding or resolve "%2E%2E" and "%2F" into other paths.
TEST(HubUrls, HostileIdentifiersReachTheServerAsOneSegment) {
  test::LoopbackHttpServer server;
  server.otherwise(test::Reply::status(204));
  for (const std::string id : {"../../clipboard", "..", "a?b#c", "x y"})
    http_send({HttpMethod::Post, session_action_url(server.base_url(), id, "accept"), {}, {}, false});
  std::vector<std::string> targets;
  // target keeps the whole request target, including any query text.
  for (const auto& r : server.requests()) targets.push_back(r.target);
  EXPECT_EQ(targets, (std::vector<std::string>{"/api/sessions/..%2F..%2Fclipboard/accept",
                                               "/api/sessions/%2E%2E/accept",
                                               "/api/sessions/a%3Fb%23c/accept",
                                               "/api/sessions/x%20y/accept"}));
}

}  // namespace
}  // namespace kw
