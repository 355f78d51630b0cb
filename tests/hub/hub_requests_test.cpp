/*
 * Drives the hub request workers against a local loopback server and checks the exact bytes each
 * one puts on the wire. Each test registers replies first, calls the workers one after another,
 * then reads the recorded requests in arrival order. The cases cover request lines and header
 * order, the JSON clipboard body and its escaping, how 303 and 307 redirects are handled, and that
 * workers finish against endless, failing or unreachable servers.
 */
#include "hub/hub_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "hub/hub_urls.h"
#include "support/loopback_http_server.h"

namespace kw {
namespace {

using test::LoopbackHttpServer;
using test::Reply;

// Expected start of a request head: the request line, the Host header with the server's port, and
// a User-Agent that stops right after "libcurl/", so the check does not depend on the version text
// that follows.
std::string head_prefix(const LoopbackHttpServer& server, const std::string& line) {
  return line + "\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nUser-Agent: libcurl/";
}

TEST(HubRequests, EachWorkerSendsExactlyOneRequestWithTheRightBytes) {
  LoopbackHttpServer server;
  server.otherwise(Reply::status(200, "ignored"));

  // requests() is read below with no wait, so the test relies on each worker call having returned
  // only after its request reached the server.
  post_without_body_worker(session_action_url(server.base_url(), "s-1", "accept"));
  post_without_body_worker(session_action_url(server.base_url(), "s-1", "decline"));
  // The space in the identifier must arrive percent-encoded, as "dev%207" in the expected lines
  // below.
  delete_request_worker(trusted_device_url(server.base_url(), "dev 7"));
  delete_request_worker(notifications_url(server.base_url()));
  post_clipboard_text_worker("hi", server.base_url());

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 5u);
  const char* lines[] = {"POST /api/sessions/s-1/accept HTTP/1.1", "POST /api/sessions/s-1/decline HTTP/1.1",
                         "DELETE /api/trusted/dev%207 HTTP/1.1", "DELETE /api/notifications HTTP/1.1",
                         "POST /api/clipboard HTTP/1.1"};
  // Only the first four requests carry no body; the clipboard request at index 4 is checked on its
  // own after the loop.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(lines[i]);
    // rfind(prefix, 0) == 0 is the starts-with test: it only looks for a match at position 0.
    EXPECT_EQ(reqs[i].raw.rfind(head_prefix(server, lines[i]), 0), 0u) << reqs[i].raw;
    // Header order is checked exactly, so a bodiless request must not gain Content-Type or
    // Content-Length.
    EXPECT_EQ(reqs[i].header_names(), (std::vector<std::string>{"Host", "User-Agent", "Accept"}));
    EXPECT_TRUE(reqs[i].body.empty());
  }
  const auto& clip = reqs[4];
  EXPECT_EQ(clip.header_names(),
            (std::vector<std::string>{"Host", "User-Agent", "Accept", "Content-Type", "Content-Length"}));
  EXPECT_EQ(clip.header("Content-Type"), "application/json");
  // The body {"source":"Desktop","text":"hi"} is 32 bytes, which is the advertised length.
  EXPECT_EQ(clip.header("Content-Length"), "32");
  EXPECT_EQ(clip.body, R"({"source":"Desktop","text":"hi"})");
  // The last 36 bytes are the 4-byte blank line plus the 32-byte body, so the body follows the end
  // of the head directly with nothing after it.
  EXPECT_EQ(clip.raw.substr(clip.raw.size() - 36), "\r\n\r\n" + clip.body);
}

TEST(HubRequests, ClipboardTextIsSentAsGivenWithJsonEscapes) {
  struct Case {
    std::string text;
    std::string body;
  } cases[] = {
      {"", R"({"source":"Desktop","text":""})"},
      {"say \"hi\"\n", R"({"source":"Desktop","text":"say \"hi\"\n"})"},
      {"  Grüße 日本 ", R"({"source":"Desktop","text":"  Grüße 日本 "})"},
      {"a\\b/c\t\x01", R"({"source":"Desktop","text":"a\\b/c\t\u0001"})"},
  };
  LoopbackHttpServer server;
  server.otherwise(Reply::status(204));
  for (const auto& c : cases) post_clipboard_text_worker(c.text, server.base_url());
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), std::size(cases));
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    EXPECT_EQ(reqs[i].body, cases[i].body);
    EXPECT_EQ(reqs[i].header("Content-Length"), std::to_string(cases[i].body.size()));
  }
  // An empty text gives {"source":"Desktop","text":""}, 30 bytes, two fewer than the "hi" body
  // above.
  EXPECT_EQ(reqs[0].body.size(), 30u);
}

// Three requests in all: the 303 on POST is followed once as a GET with no body, while the 307
// answer to DELETE leads to no request for /never.
TEST(HubRequests, RedirectsFollowTheMethodRules) {
  LoopbackHttpServer server;
  server.on("/api/sessions/a/accept", Reply::redirect(303, "/elsewhere"));
  server.on("/api/trusted/b", Reply::redirect(307, "/never"));
  server.otherwise(Reply::status(200));
  post_without_body_worker(session_action_url(server.base_url(), "a", "accept"));
  delete_request_worker(trusted_device_url(server.base_url(), "b"));
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[1].request_line, "GET /elsewhere HTTP/1.1");
  // No Content-Length on the redirected GET shows the POST was turned into a bodiless request.
  EXPECT_FALSE(reqs[1].header("Content-Length"));
  EXPECT_EQ(reqs[2].request_line, "DELETE /api/trusted/b HTTP/1.1");
}

// The outcome is dropped once the head is in: an endless body must not hold
// the worker, and failures of any kind end it quietly.
TEST(HubRequests, WorkersEndOnceTheHeadArrivesWhateverFollows) {
  // Only the first two calls reach this server; the other two target an https URL on port 1 and a
  // loopback port with nothing listening, and must fail without hanging.
  LoopbackHttpServer server;
  server.on("/api/notifications", Reply::status(200).endless_body());
  server.on("/api/clipboard", Reply::status(500, "{}"));
  delete_request_worker(notifications_url(server.base_url()));
  post_clipboard_text_worker("x", server.base_url());
  delete_request_worker("https://127.0.0.1:1/api/clipboard");
  post_without_body_worker("http://127.0.0.1:" + std::to_string(test::unused_loopback_port()) + "/x");
  // Reaching this line at all shows no worker waited on the endless body or on the failed
  // connections.
  EXPECT_EQ(server.request_count(), 2u);
}

}  // namespace
}  // namespace kw
