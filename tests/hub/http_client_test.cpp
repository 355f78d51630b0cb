#include "hub/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hub/http_rules.h"
#include "support/curl_init.h"
#include "support/loopback_http_server.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::Reply;

std::string user_agent() { return std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version; }

// The head every request carries before its own headers.
std::string head_start(const std::string& method, const std::string& target, std::uint16_t port) {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUser-Agent: " + user_agent() + "\r\nAccept: */*\r\n";
}

HttpRequest get(std::string url) { return HttpRequest{HttpMethod::Get, std::move(url), {}, {}, true}; }

TEST(HttpSend, WireBytesOfEachRequestKind) {
  LoopbackHttpServer server;
  server.otherwise(Reply::json(200, "{}"));
  const auto p = server.port();
  const std::string json = "{\"source\":\"Desktop\",\"text\":\"hi\"}";

  struct Case {
    HttpRequest request;
    std::string expected;
  } cases[] = {
      {get(server.url("/api/pairing?x=1&y")), head_start("GET", "/api/pairing?x=1&y", p) + "\r\n"},
      {{HttpMethod::Post, server.url("/api/sessions/s1/accept"), {}, {}, false},
       head_start("POST", "/api/sessions/s1/accept", p) + "\r\n"},
      {{HttpMethod::Delete, server.url("/api/trusted/d1"), {}, {}, false},
       head_start("DELETE", "/api/trusted/d1", p) + "\r\n"},
      {{HttpMethod::Post, server.url("/api/clipboard"), json, {}, false},
       head_start("POST", "/api/clipboard", p) +
           "Content-Type: application/json\r\nContent-Length: 32\r\n\r\n" + json},
      // Paths go out as written: no dot-segment removal, no re-encoding.
      {get(server.url("/a/../b/./c%2fd%41")), head_start("GET", "/a/../b/./c%2fd%41", p) + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.url);
    EXPECT_TRUE(http_send(c.request).ok());
  }
  auto connections = server.connection_bytes();
  ASSERT_EQ(connections.size(), std::size(cases));  // one fresh connection each
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(connections[i], cases[i].expected);
}

TEST(HttpSend, LargeJsonBodyGoesOutWholeWithoutExpect) {
  LoopbackHttpServer server;
  server.otherwise(Reply::status(204));
  std::string json = "\"" + std::string(3 * 1024 * 1024, 'a') + "\"";
  ASSERT_TRUE(http_send({HttpMethod::Post, server.url("/big"), json, {}, false}).ok());
  auto r = server.requests().at(0);
  EXPECT_EQ(r.head, head_start("POST", "/big", server.port()) +
                        "Content-Type: application/json\r\nContent-Length: " +
                        std::to_string(json.size()) + "\r\n\r\n");
  EXPECT_EQ(r.body, json);
}

TEST(HttpSend, BasicAuthorizationFromTheUrlComesLast) {
  LoopbackHttpServer server;
  server.otherwise(Reply::status(200));
  const auto p = std::to_string(server.port());
  ASSERT_TRUE(http_send(get("http://user:pa%20ss@127.0.0.1:" + p + "/x")).ok());
  ASSERT_TRUE(http_send({HttpMethod::Post, "http://solo@127.0.0.1:" + p + "/y", "{}", {}, false}).ok());
  auto requests = server.requests();
  // Credentials are encoded as written in the URL.
  EXPECT_EQ(requests[0].raw, head_start("GET", "/x", server.port()) +
                                 "Authorization: " + basic_authorization("user", "pa%20ss") + "\r\n\r\n");
  EXPECT_EQ(basic_authorization("user", "pass"), "Basic dXNlcjpwYXNz");
  EXPECT_EQ(requests[1].raw, head_start("POST", "/y", server.port()) +
                                 "Content-Type: application/json\r\nContent-Length: 2\r\n"
                                 "Authorization: Basic c29sbzo=\r\n\r\n{}");
}

TEST(HttpSend, FourRedirectsAreFollowedAndAFifthFails) {
  LoopbackHttpServer server;
  server.on("/1", Reply::redirect(301, "/2"));
  server.on("/2", Reply::redirect(302, "/3"));
  server.on("/3", Reply::redirect(307, "/4"));
  server.on("/4", Reply::redirect(308, "/5"));
  server.on("/5", Reply::status(200, "done"));
  server.on("/0", Reply::redirect(303, "/1"));

  auto four = http_send(get(server.url("/1")));
  ASSERT_TRUE(four.ok()) << four.error;
  EXPECT_EQ(four.response->status, 200);
  EXPECT_EQ(four.response->body, "done");
  EXPECT_EQ(server.request_count(), 5u);

  auto five = http_send(get(server.url("/0")));
  EXPECT_FALSE(five.ok());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 10u);
  EXPECT_EQ(requests.back().path, "/4");  // /5 is never asked for
}

TEST(HttpSend, PostAnswered303IsRepeatedAsBodylessGet) {
  LoopbackHttpServer server;
  server.on("/api/clipboard", Reply::redirect(303, "/done?x=1").with_header("Content-Length", "0"));
  server.on("/done", Reply::status(200, "fine"));
  auto outcome = http_send({HttpMethod::Post, server.url("/api/clipboard"), "{\"a\":1}", {}, false});
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  EXPECT_EQ(outcome.response->status, 200);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "{\"a\":1}");
  EXPECT_EQ(requests[1].raw, head_start("GET", "/done?x=1", server.port()) + "\r\n");
}

TEST(HttpSend, UnsafeMethodsTake307And308AsFinal) {
  LoopbackHttpServer server;
  server.on("/d", Reply::redirect(307, "/elsewhere"));
  server.on("/p", Reply::redirect(308, "/elsewhere"));
  auto del = http_send({HttpMethod::Delete, server.url("/d"), {}, {}, false});
  ASSERT_TRUE(del.ok()) << del.error;
  EXPECT_EQ(del.response->status, 307);
  auto post = http_send({HttpMethod::Post, server.url("/p"), "{}", {}, false});
  ASSERT_TRUE(post.ok()) << post.error;
  EXPECT_EQ(post.response->status, 308);
  EXPECT_EQ(server.request_count(), 2u);  // neither repeated
}

TEST(HttpSend, RedirectTable) {
  LoopbackHttpServer server;
  LoopbackHttpServer other;
  other.otherwise([](const test::RecordedRequest& r) { return Reply::status(200, "other " + r.target); });
  server.on("/final", [](const test::RecordedRequest& r) { return Reply::status(200, r.method); });
  server.on("/a/b/rel", Reply::redirect(302, "../up"));
  server.on("/a/up", Reply::status(200, "up"));
  server.on("/a/b/sib", Reply::redirect(302, "sibling"));
  server.on("/a/b/sibling", Reply::status(200, "sibling"));
  server.on("/abs", Reply::redirect(301, other.url("/x?q")));
  server.on("/g307", Reply::redirect(307, "/final"));
  server.on("/g308", Reply::redirect(308, "/final"));
  server.on("/d301", Reply::redirect(301, "/final"));
  server.on("/300", Reply::redirect(300, "/final"));
  server.on("/304", Reply::redirect(304, "/final"));
  server.on("/nolocation", Reply::status(302, "kept"));
  server.on("/tls", Reply::redirect(302, "https://127.0.0.1:1/"));
  server.on("/to404", Reply::redirect(302, "/missing"));

  struct Case {
    HttpMethod method;
    std::string path;
    bool ok;
    int status;
    std::string body;
  } cases[] = {
      {HttpMethod::Get, "/a/b/rel", true, 200, "up"},
      {HttpMethod::Get, "/a/b/sib", true, 200, "sibling"},
      {HttpMethod::Get, "/abs", true, 200, "other /x?q"},
      {HttpMethod::Get, "/g307", true, 200, "GET"},
      {HttpMethod::Get, "/g308", true, 200, "GET"},
      {HttpMethod::Delete, "/d301", true, 200, "GET"},
      {HttpMethod::Get, "/300", true, 300, ""},
      {HttpMethod::Get, "/304", true, 304, ""},
      {HttpMethod::Get, "/nolocation", true, 302, "kept"},
      {HttpMethod::Get, "/tls", false, 0, ""},
      {HttpMethod::Get, "/to404", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto outcome = http_send({c.method, server.url(c.path), {}, {}, true});
    ASSERT_EQ(outcome.ok(), c.ok) << outcome.error;
    if (!c.ok) continue;
    EXPECT_EQ(outcome.response->status, c.status);
    EXPECT_EQ(outcome.response->body, c.body);
  }
}

// An empty reference resolves to the current URL (query kept), and each such
// hop counts against the limit of four.
TEST(HttpSend, AnEmptyLocationIsTheCurrentUrl) {
  LoopbackHttpServer server;
  auto hits = std::make_shared<std::atomic<int>>(0);
  server.on("/here", [hits](const test::RecordedRequest& r) {
    return ++*hits <= 2 ? Reply::redirect(302, "") : Reply::status(200, "here " + r.target);
  });
  server.on("/loop", Reply::redirect(301, ""));
  auto outcome = http_send(get(server.url("/here?x=1#top")));
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  EXPECT_EQ(outcome.response->body, "here /here?x=1");
  std::vector<std::string> targets;
  for (const auto& r : server.requests()) targets.push_back(r.method + " " + r.target);
  EXPECT_EQ(targets, (std::vector<std::string>(3, "GET /here?x=1")));

  EXPECT_FALSE(http_send({HttpMethod::Post, server.url("/loop"), "{}", {}, false}).ok());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u + 5u);  // four redirects followed, the fifth fails
  EXPECT_EQ(requests[3].request_line, "POST /loop HTTP/1.1");
  for (std::size_t i = 4; i < requests.size(); ++i) EXPECT_EQ(requests[i].request_line, "GET /loop HTTP/1.1");
}

// Each hop sends Authorization from its own URL: a relative reference keeps
// the current URL's credentials, an absolute one carries its own or none.
TEST(HttpSend, AuthorizationOfEachRedirectHop) {
  LoopbackHttpServer server;
  LoopbackHttpServer other;
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  const std::string other_host = "127.0.0.1:" + std::to_string(other.port());
  struct Case {
    std::string from;      // user info of the first URL, "" for none
    std::string location;  // where its 302 points
    LoopbackHttpServer* reaches;
    std::optional<std::string> authorization;  // of the second request
  } cases[] = {
      {"user:pw@", "next", &server, basic_authorization("user", "pw")},
      {"user:pw@", "/next?q", &server, basic_authorization("user", "pw")},
      {"user:pw@", "http://" + host + "/next", &server, std::nullopt},
      {"user:pw@", "//" + host + "/next", &server, std::nullopt},
      {"user:pw@", "http://" + other_host + "/next", &other, std::nullopt},
      {"", "http://new:s%3Acret@" + host + "/next", &server, basic_authorization("new", "s%3Acret")},
      {"user:pw@", "http://solo@" + other_host + "/next", &other, basic_authorization("solo", "")},
      {"", "next", &server, std::nullopt},
  };
  other.otherwise(Reply::status(200));
  server.on("/next", Reply::status(200));
  for (std::size_t i = 0; i < std::size(cases); ++i) server.on("/c" + std::to_string(i), Reply::redirect(302, cases[i].location));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.from + " -> " + c.location);
    const std::size_t before_server = server.request_count();
    const std::size_t before_other = other.request_count();
    auto outcome = http_send(get("http://" + c.from + host + "/c" + std::to_string(i)));
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    auto first = server.requests().at(before_server);
    EXPECT_EQ(first.header("Authorization").has_value(), !c.from.empty());
    auto hops = c.reaches == &server ? server.requests() : other.requests();
    const std::size_t second = c.reaches == &server ? before_server + 1 : before_other;
    ASSERT_EQ(hops.size(), second + 1);
    EXPECT_EQ(hops[second].path, "/next");
    EXPECT_EQ(hops[second].header("Authorization"), c.authorization);
  }
}

TEST(HttpSend, OnlyPlainHttpUrlsAreTriedAndNothingElseConnects) {
  LoopbackHttpServer server;
  const auto p = std::to_string(server.port());
  const std::vector<std::string> urls = {
      "https://127.0.0.1:" + p + "/", "ftp://127.0.0.1:" + p + "/", "127.0.0.1:" + p + "/api",
      "//127.0.0.1:" + p + "/",       "http://",                    "not a url",
      "",                             "http://127.0.0.1:" + p + "/a b"};
  for (const auto& url : urls) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(http_send(get(url)).ok());
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.connection_count(), 0u);
}

TEST(HttpSend, ProxyVariablesAreIgnored) {
  LoopbackHttpServer proxy;
  LoopbackHttpServer target;
  proxy.otherwise(Reply::status(200, "proxy"));
  target.otherwise(Reply::status(200, "direct"));
  const char* names[] = {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"};
  for (const char* name : names) setenv(name, proxy.base_url().c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  auto outcome = http_send(get(target.url("/x")));
  for (const char* name : names) unsetenv(name);
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  EXPECT_EQ(outcome.response->body, "direct");
  EXPECT_EQ(proxy.connection_count(), 0u);
}

TEST(HttpSend, StatusLineTable) {
  LoopbackHttpServer server;
  struct Case {
    std::string line;
    bool ok;
  } cases[] = {
      {"HTTP/1.1 200 OK", true},
      {"HTTP/1.1 200", true},
      {"HTTP/1.0 201 Created", true},
      {"HTTP/1.1 299 whatever reason at all", true},
      {"HTTP/1.1 200OK", false},
      {"HTTP/1.1 20 OK", false},
      {"HTTP/1.1 2000 OK", false},
      {"HTTP/1.1  200 OK", false},
      {"HTTP/1.1 2x0 OK", false},
      {"HTTP/11 200 OK", false},
      {"HTP/1.1 200 OK", false},
      {"http/1.1 200 OK", false},
      {"ICY 200 OK", false},
      {"HTTP/1.1 200 \xc3\xa9t\xc3\xa9", false},
      {"hello", false},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string path = "/s" + std::to_string(i++);
    server.on(path, Reply::raw_bytes(c.line + "\r\nContent-Length: 2\r\n\r\nok"));
    auto outcome = http_send(get(server.url(path)));
    EXPECT_EQ(outcome.ok(), c.ok) << outcome.error;
    EXPECT_EQ(parse_status_line(c.line).has_value(), c.ok);
    if (c.ok && outcome.ok()) EXPECT_EQ(outcome.response->body, "ok");
  }
}

TEST(HttpSend, FinalStatusFrom400FailsEvenWithABody) {
  LoopbackHttpServer server;
  server.on("/404", Reply::json(404, "{\"error\":\"nope\"}"));
  server.on("/500", Reply::json(500, "{}"));
  server.on("/399", Reply::status(399, "fine"));
  EXPECT_FALSE(http_send(get(server.url("/404"))).ok());
  EXPECT_FALSE(http_send(get(server.url("/500"))).ok());
  EXPECT_FALSE(http_send({HttpMethod::Delete, server.url("/404"), {}, {}, false}).ok());
  auto ok = http_send(get(server.url("/399")));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.response->body, "fine");
}

// `text` framed by its length ("/length"), in chunks ("/chunked") and by the
// close ("/close"), and "/empty": a 204 with no body.
void serve_framed_bodies(LoopbackHttpServer& server, const std::string& text) {
  server.on("/length", Reply::json(200, text));
  server.on("/chunked", Reply::json(200, text).chunked(3));
  server.on("/close", Reply::json(200, text).close_delimited());
  server.on("/empty", Reply::status(204));
}

TEST(HttpSend, BodyIsReadToItsFramedEnd) {
  LoopbackHttpServer server;
  const std::string text = "{\"k\":\"0123456789abcdef\"}";
  serve_framed_bodies(server, text);
  server.on("/http10", Reply::raw_bytes("HTTP/1.0 200 OK\r\n\r\n" + text));
  for (const std::string path : {"/length", "/chunked", "/close", "/http10"}) {
    SCOPED_TRACE(path);
    auto outcome = http_send(get(server.url(path)));
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    EXPECT_EQ(outcome.response->body, text);
  }
  server.on("/interim", Reply::raw_bytes("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]"));
  auto interim = http_send(get(server.url("/interim")));
  ASSERT_TRUE(interim.ok()) << interim.error;
  EXPECT_EQ(interim.response->status, 200);
  EXPECT_EQ(interim.response->body, "[]");
  auto empty = http_send(get(server.url("/empty")));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.response->status, 204);
  EXPECT_EQ(empty.response->body, "");
}

// A room handed in holds the body alone, whatever it held before, and its
// memory is the body's when it is large enough; after a redirect as well.
TEST(HttpSend, BodyIsWrittenIntoTheRoomHandedIn) {
  LoopbackHttpServer server;
  const std::string text = "{\"k\":\"0123456789abcdef\"}";
  serve_framed_bodies(server, text);
  server.on("/see", Reply::redirect(302, "/length").chunked().endless_body());
  for (const std::string path : {"/length", "/chunked", "/close", "/see", "/empty"}) {
    SCOPED_TRACE(path);
    std::string room(64 * 1024, 's');
    const char* memory = room.data();
    auto outcome = http_send(get(server.url(path)), std::move(room));
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    EXPECT_EQ(outcome.response->body, path == "/empty" ? "" : text);
    EXPECT_EQ(outcome.response->body.data(), memory);
  }
}

// A body of exactly the limit is read; one byte more fails the read whatever
// frames it, and so does a length announced past the limit (at once, before
// any room is taken) or a body without an end.
TEST(HttpSend, BodiesHaveAnUpperBound) {
  LoopbackHttpServer server;
  const std::string at_limit = "\"" + std::string(kMaxBodyBytes - 2, 'a') + "\"";
  const std::string past_limit = at_limit + " ";
  server.on("/length", Reply::json(200, at_limit));
  server.on("/chunked", Reply::json(200, at_limit).chunked(1 << 20));
  server.on("/close", Reply::json(200, at_limit).close_delimited());
  server.on("/length+1", Reply::json(200, past_limit));
  server.on("/chunked+1", Reply::json(200, past_limit).chunked(1 << 20));
  server.on("/close+1", Reply::json(200, past_limit).close_delimited());
  server.on("/small", Reply::json(200, "[]"));
  server.on("/endless", Reply::json(200, "").chunked().endless_body());
  server.on("/endless-close", Reply::json(200, "").close_delimited().endless_body());
  // Announced past the limit, then nothing more: only a refusal at the head
  // returns.
  server.on("/announced+1", Reply::json(200, "").with_header("Content-Length", std::to_string(kMaxBodyBytes + 1)).then_stall());
  server.on("/announced-huge", Reply::json(200, "").with_header("Content-Length", "100000000000000").then_stall());
  for (const std::string path : {"/length", "/chunked", "/close"}) {
    SCOPED_TRACE(path);
    auto outcome = http_send(get(server.url(path)));
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    EXPECT_EQ(outcome.response->body.size(), kMaxBodyBytes);
  }
  for (const std::string path :
       {"/length+1", "/chunked+1", "/close+1", "/endless", "/endless-close", "/announced+1", "/announced-huge"}) {
    SCOPED_TRACE(path);
    HttpRequest request = get(server.url(path));
    // A read that waits for the announced body fails the test, not hangs it.
    // The others stream 64 MiB, which a sanitizer build on a busy machine
    // takes minutes for: like the reads above, they have no time limit.
    if (path.rfind("/announced", 0) == 0) request.overall_timeout = 60s;
    auto outcome = http_send(request);
    EXPECT_FALSE(outcome.ok());
    EXPECT_NE(outcome.error.find("larger than 67108864 bytes"), std::string::npos) << outcome.error;
    // The next answer on this thread is read as usual.
    auto next = http_send(get(server.url("/small")));
    ASSERT_TRUE(next.ok()) << next.error;
    EXPECT_EQ(next.response->body, "[]");
  }
}

TEST(HttpSend, BrokenConnectionsFail) {
  LoopbackHttpServer server;
  server.on("/cut", Reply::json(200, "{\"k\":\"0123456789\"}").cut_after_body_bytes(5));
  server.on("/cutchunk", Reply::json(200, "{\"k\":\"0123456789\"}").chunked(4).cut_after_body_bytes(12));
  server.on("/headless", Reply::raw_bytes(""));
  server.on("/halfhead", Reply::raw_bytes("HTTP/1.1 200 OK\r\nContent-Le"));
  for (const std::string path : {"/cut", "/cutchunk", "/headless", "/halfhead"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(http_send(get(server.url(path))).ok());
  }
  EXPECT_FALSE(http_send(get("http://127.0.0.1:" + std::to_string(test::unused_loopback_port()) + "/")).ok());
}

TEST(HttpSend, OverallLimitEndsARequestThatNeverGetsAnswered) {
  LoopbackHttpServer server;
  server.on("/hang", Reply::never_answer());
  server.on("/slow", Reply::json(200, "{}").after(1500ms));
  server.on("/stall", Reply::json(200, "{\"a\":1}").then_stall());
  // The limit runs from the start: two hops of 500 ms each exceed it.
  server.on("/hop1", Reply::redirect(302, "/hop2").after(500ms));
  server.on("/hop2", Reply::json(200, "{}").after(500ms));
  for (const std::string path : {"/hang", "/slow", "/stall", "/hop1"}) {
    SCOPED_TRACE(path);
    auto started = std::chrono::steady_clock::now();
    HttpRequest request = get(server.url(path));
    request.overall_timeout = 900ms;
    EXPECT_FALSE(http_send(request).ok());
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 850ms);
    EXPECT_LT(took, 3s);
  }
}

TEST(HttpSend, NothingCarriesOverToTheNextRequestOnTheSameThread) {
  // Each step runs right after the one before it on this thread, so a
  // setting, a body, a header or a connection left behind would show.
  LoopbackHttpServer server;
  server.on("/slow", Reply::json(200, "{}").after(1200ms));
  server.otherwise(Reply::json(200, "[]"));
  const auto p = server.port();

  HttpRequest limited = get(server.url("/slow"));
  limited.overall_timeout = 900ms;
  EXPECT_FALSE(http_send(limited).ok());
  // Without a limit of its own the same slow answer is waited for.
  EXPECT_TRUE(http_send(get(server.url("/slow"))).ok());

  const std::string json = "{\"mode\":\"receive\"}";
  HttpRequest post{HttpMethod::Post, "http://u:pw@127.0.0.1:" + std::to_string(p) + "/admin/mode", json, {}, false};
  EXPECT_TRUE(http_send(post).ok());
  HttpRequest head_only{HttpMethod::Delete, server.url("/api/trusted/d1"), {}, {}, false};
  EXPECT_TRUE(http_send(head_only).ok());
  auto outcome = http_send(get(server.url("/api/pairing")));
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  EXPECT_EQ(outcome.response->body, "[]");  // read again after a head-only request

  auto connections = server.connection_bytes();
  ASSERT_EQ(connections.size(), 5u);  // a connection of its own for each
  EXPECT_EQ(connections[3], head_start("DELETE", "/api/trusted/d1", p) + "\r\n");
  EXPECT_EQ(connections[4], head_start("GET", "/api/pairing", p) + "\r\n");
}

// A loopback listener whose accept queue is full: the kernel drops every
// further SYN, so a connection attempt hangs until the client gives up.
class FullBacklogListener {
 public:
  FullBacklogListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    // A backlog of 0 holds one connection that is never accepted.
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) port_ = 0;
  }
  ~FullBacklogListener() {
    ::close(filler_);
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  int filler_ = -1;
  std::uint16_t port_ = 0;
};

TEST(HttpSend, ConnectingGivesUpAfterThirtySeconds) {
  test::ensure_curl_initialised();
  FullBacklogListener listener;
  ASSERT_NE(listener.port(), 0) << std::strerror(errno);
  auto started = std::chrono::steady_clock::now();
  auto outcome = http_send(get("http://127.0.0.1:" + std::to_string(listener.port()) + "/api/pairing"));
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(outcome.ok());
  EXPECT_GE(took, 29500ms);
  EXPECT_LT(took, 33s);
}

TEST(HttpSend, HeadOnlyRequestsReturnOnceTheHeadHasArrived) {
  LoopbackHttpServer server;
  server.on("/endless", Reply::json(200, "").chunked().endless_body());
  server.on("/endless-length", Reply::json(201, "").endless_body());
  server.on("/stall", Reply::json(202, "{\"a\":").then_stall());
  server.on("/see", Reply::redirect(303, "/endless").endless_body());
  server.on("/404", Reply::json(404, "").endless_body());
  struct Case {
    std::string path;
    HttpMethod method;
    bool ok;
    int status;
  } cases[] = {
      {"/endless", HttpMethod::Post, true, 200},
      {"/endless-length", HttpMethod::Delete, true, 201},
      {"/stall", HttpMethod::Post, true, 202},
      {"/see", HttpMethod::Post, true, 200},
      {"/404", HttpMethod::Post, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto outcome = http_send({c.method, server.url(c.path), {}, {}, false});
    ASSERT_EQ(outcome.ok(), c.ok) << outcome.error;
    if (c.ok) {
      EXPECT_EQ(outcome.response->status, c.status);
      EXPECT_EQ(outcome.response->body, "");
    }
  }
}

TEST(HttpSend, RedirectAndErrorBodiesAreNotRead) {
  // Even when the final body is wanted, a redirect's endless body is skipped.
  LoopbackHttpServer server;
  server.on("/see", Reply::redirect(302, "/ok").chunked().endless_body());
  server.on("/ok", Reply::json(200, "[]"));
  server.on("/err", Reply::json(500, "").chunked().endless_body());
  auto outcome = http_send(get(server.url("/see")));
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  EXPECT_EQ(outcome.response->body, "[]");
  EXPECT_FALSE(http_send(get(server.url("/err"))).ok());
}

TEST(HttpSend, ManyRequestsAtOnceShareNothing) {
  LoopbackHttpServer server;
  server.otherwise([](const test::RecordedRequest& r) { return Reply::status(200, r.path); });
  std::vector<std::thread> threads;
  std::vector<std::string> bodies(16);
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, i] {
      auto outcome = http_send(get(server.url("/n" + std::to_string(i))));
      if (outcome.ok()) bodies[i] = outcome.response->body;
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bodies[i], "/n" + std::to_string(i));
  EXPECT_EQ(server.connection_count(), 16u);
}

}  // namespace
}  // namespace kw
