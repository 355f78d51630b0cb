/*
 * Drives fetch_hub_snapshot against a loopback HTTP server that serves the six hub paths, and
 * compares whole HubSnapshot values with expectations built from the same JSON bodies. The plain
 * overload returns a snapshot by value. The overload taking a HubReadMemo returns a shared pointer
 * and keeps answers between polls, so every poll must be given the same memo. The server records
 * each request, which lets tests check order, targets, bodies, counts and arrival times. A failed
 * read empties only its own field, except pairing, whose failure also sets the unreachable error
 * text.
 */
#include "hub/hub_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/curl_init.h"
#include "support/loopback_http_server.h"

namespace kw {
namespace {

using test::LoopbackHttpServer;
using test::Reply;

// These are the canned answers for the six paths, and full_snapshot must mirror them field for
// field, so changing one means changing the other. The sessions body lists its file in array form,
// and its absent path becomes std::nullopt.
const char* kPairing =
    R"({"name":"Desk","platform":"linux","pairCode":"123456","pairUrl":"kw://pair?x=1","downloadDir":"/dl"})";
const char* kSessions = R"([{"sessionId":"s1","sender":"Phone","files":[["a.txt",3]],"totalSize":3}])";
const char* kTrusted = R"([["t1","Pixel","android"]])";
const char* kNotifications = R"([{"app":"Chat","title":"Hi","text":"there"}])";
const char* kClipboard = R"({"text":"copied","source":"Phone","updatedAt":1700000000000})";
const char* kFiles = R"([{"path":"/dl/a.txt","size":3}])";

// Answers every hub path with 200 and its canned body. Tests then call on() again for one path,
// and their expectations rely on the later reply taking its place.
void serve_full_hub(LoopbackHttpServer& server) {
  server.on("/api/pairing", Reply::json(200, kPairing));
  server.on("/api/sessions", Reply::json(200, kSessions));
  server.on("/api/trusted", Reply::json(200, kTrusted));
  server.on("/api/notifications", Reply::json(200, kNotifications));
  server.on("/api/clipboard", Reply::json(200, kClipboard));
  server.on("/api/files", Reply::json(200, kFiles));
}

HubSnapshot full_snapshot() {
  HubSnapshot s;
  s.pairing = Pairing{"Desk", "linux", "123456", "kw://pair?x=1", "/dl"};
  s.sessions = {Session{"s1", "Phone", {FileMeta{"a.txt", 3, std::nullopt}}, 3}};
  s.trusted = {Trusted{"t1", "Pixel", "android"}};
  s.notifications = {NotificationView{"Chat", "Hi", "there"}};
  s.clipboard = ClipboardEntry{"copied", "Phone", 1700000000000ULL};
  s.files = {FileEntry{"/dl/a.txt", 3}};
  return s;
}

// This is the expected result when the hub can't be read at all: the error is set and every other
// field stays at its default.
HubSnapshot unreachable_snapshot() {
  HubSnapshot s;
  s.error = kHubUnreachableText;
  return s;
}

TEST(FetchHubSnapshot, SixGetsInOrderFillTheWholeSnapshot) {
  LoopbackHttpServer server;
  serve_full_hub(server);
  // The comparison is by value, so one wrong field anywhere fails the whole check.
  EXPECT_EQ(fetch_hub_snapshot(server.base_url()), full_snapshot());
  std::vector<std::string> lines;
  for (const auto& r : server.requests()) lines.push_back(r.request_line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "GET /api/pairing HTTP/1.1", "GET /api/sessions HTTP/1.1", "GET /api/trusted HTTP/1.1",
                       "GET /api/notifications HTTP/1.1", "GET /api/clipboard HTTP/1.1", "GET /api/files HTTP/1.1"}));
  // Every read is a GET with no body.
  for (const auto& r : server.requests()) EXPECT_TRUE(r.body.empty());
}

// One failing read changes only its own field; only the pairing read decides
// whether the hub counts as reachable.
TEST(FetchHubSnapshot, EachFailedReadLeavesOnlyItsFieldEmpty) {
  // Each case replaces one path's reply and turns full_snapshot into its expectation. A pairing
  // refused for any reason (a status, null, a missing field or a trailing byte) both empties
  // pairing and sets the error. Other failures only clear their own field. The 203 answer labelled
  // text/html is still read as files, so that case expects no change.
  struct Case {
    const char* name;
    const char* path;
    Reply reply;
    // A plain function pointer is enough because every lambda in the table captures nothing.
    void (*expect)(HubSnapshot&);
  } cases[] = {
      {"pairing 404", "/api/pairing", Reply::json(404, kPairing),
       [](HubSnapshot& s) { s.pairing.reset(), s.error = kHubUnreachableText; }},
      {"pairing null", "/api/pairing", Reply::json(200, "null"),
       [](HubSnapshot& s) { s.pairing.reset(), s.error = kHubUnreachableText; }},
      {"pairing without pairUrl", "/api/pairing", Reply::json(200, R"({"name":"a","platform":"b","pairCode":"c"})"),
       [](HubSnapshot& s) { s.pairing.reset(), s.error = kHubUnreachableText; }},
      {"pairing trailing byte", "/api/pairing", Reply::json(200, std::string(kPairing) + "x"),
       [](HubSnapshot& s) { s.pairing.reset(), s.error = kHubUnreachableText; }},
      {"sessions 500", "/api/sessions", Reply::json(500, kSessions), [](HubSnapshot& s) { s.sessions.clear(); }},
      {"trusted cut short", "/api/trusted", Reply::json(200, kTrusted).cut_after_body_bytes(5),
       [](HubSnapshot& s) { s.trusted.clear(); }},
      {"notifications object", "/api/notifications", Reply::json(200, "{}"),
       [](HubSnapshot& s) { s.notifications.clear(); }},
      {"clipboard 204", "/api/clipboard", Reply::status(204), [](HubSnapshot& s) { s.clipboard = {}; }},
      {"files gzip", "/api/files", Reply::json(200, "\x1f\x8b\x08").with_header("Content-Encoding", "gzip"),
       [](HubSnapshot& s) { s.files.clear(); }},
      {"files 203 as html", "/api/files",
       Reply::json(203, kFiles).with_status_line("HTTP/1.1 203 Non-Authoritative").with_header("Content-Type", "text/html"),
       [](HubSnapshot&) {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server;
    serve_full_hub(server);
    server.on(c.path, c.reply);
    HubSnapshot expected = full_snapshot();
    c.expect(expected);
    EXPECT_EQ(fetch_hub_snapshot(server.base_url()), expected);
    // Six requests arrive in every case, because a failed read, pairing included, doesn't stop the
    // reads after it.
    EXPECT_EQ(server.request_count(), 6u);
  }
}

// Polls that keep the last answers give what fresh reads of the same bodies
// give, poll after poll: an unchanged body, a changed one, a refused one, a
// failed GET and the accepted body again after both. A poll whose answers
// all match the last poll's gives the last snapshot itself; any other gives
// a new one.
TEST(FetchHubSnapshot, KeptAnswersGiveWhatFreshReadsGive) {
  LoopbackHttpServer server;
  serve_full_hub(server);  // each step changes one path and leaves it so
  // A second accepted clipboard body, used to show that a changed answer gives a new snapshot.
  const std::string other_clipboard = R"({"text":"other","source":"Tab","updatedAt":2})";
  struct Step {
    const char* name;
    const char* path;
    Reply reply;
    std::function<void(HubSnapshot&)> expect;
    // Says whether this poll must return the very pointer the previous poll returned. It is true
    // only where every answer repeats the last poll's, and that covers repeated refusals and
    // repeated failed GETs too.
    bool same_as_last;
  };
  // The expectation shared by both pairing-failure steps.
  auto unreachable = [](HubSnapshot& s) { s.pairing.reset(), s.error = kHubUnreachableText; };
  const std::vector<Step> steps = {
      {"first", "/api/clipboard", Reply::json(200, kClipboard), [](HubSnapshot&) {}, false},
      {"same body", "/api/clipboard", Reply::json(200, kClipboard), [](HubSnapshot&) {}, true},
      {"changed", "/api/clipboard", Reply::json(200, other_clipboard),
       [](HubSnapshot& s) { s.clipboard = ClipboardEntry{"other", "Tab", 2}; }, false},
      {"refused", "/api/clipboard", Reply::json(200, R"({"text":5})"), [](HubSnapshot& s) { s.clipboard = {}; },
       false},
      {"refused again", "/api/clipboard", Reply::json(200, R"({"text":5})"),
       [](HubSnapshot& s) { s.clipboard = {}; }, true},
      {"first again", "/api/clipboard", Reply::json(200, kClipboard), [](HubSnapshot&) {}, false},
      {"failed GET", "/api/clipboard", Reply::status(500, kClipboard), [](HubSnapshot& s) { s.clipboard = {}; },
       false},
      {"failed again", "/api/clipboard", Reply::status(500, kClipboard),
       [](HubSnapshot& s) { s.clipboard = {}; }, true},
      {"first after the failure", "/api/clipboard", Reply::json(200, kClipboard), [](HubSnapshot&) {}, false},
      {"body without an end", "/api/clipboard", Reply::json(200, "").chunked().endless_body(),
       [](HubSnapshot& s) { s.clipboard = {}; }, false},
      {"no end again", "/api/clipboard", Reply::json(200, "").chunked().endless_body(),
       [](HubSnapshot& s) { s.clipboard = {}; }, true},
      {"first after no end", "/api/clipboard", Reply::json(200, kClipboard), [](HubSnapshot&) {}, false},
      {"pairing fails", "/api/pairing", Reply::status(503, kPairing), unreachable, false},
      {"pairing fails again", "/api/pairing", Reply::status(503, kPairing), unreachable, true},
      {"pairing back", "/api/pairing", Reply::json(200, kPairing), [](HubSnapshot&) {}, false},
      {"files change", "/api/files", Reply::json(200, "[]"), [](HubSnapshot& s) { s.files.clear(); }, false},
      {"files the same", "/api/files", Reply::json(200, "[]"), [](HubSnapshot& s) { s.files.clear(); }, true},
  };
  // One memo spans all steps, so each poll sees what earlier polls kept. Because last starts
  // empty, the first step can't match it.
  HubReadMemo memo;
  std::shared_ptr<const HubSnapshot> last;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    server.on(step.path, step.reply);
    HubSnapshot expected = full_snapshot();
    step.expect(expected);
    // ASSERT_TRUE below guards the dereference of the returned pointer.
    std::shared_ptr<const HubSnapshot> got = fetch_hub_snapshot(server.base_url(), memo);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, expected);
    // A memo-free read of the same server must give the same value, so keeping answers never
    // changes the result.
    EXPECT_EQ(fetch_hub_snapshot(server.base_url()), expected);
    // This compares pointer identity, not value. For example, "failed again" must get the pointer
    // "failed GET" returned, while "first after the failure" must get a new one.
    EXPECT_EQ(got == last, step.same_as_last);
    last = got;
  }
}

// What a path keeps between polls (its last body and a spent one's memory)
// follows the last answers: a single large one is let go of two polls later,
// whether it came framed by its length or in chunks.
TEST(FetchHubSnapshot, KeptMemoryFollowsTheLastAnswers) {
  LoopbackHttpServer server;
  serve_full_hub(server);
  // 8 << 20 is 8,388,608 'x' characters, so the clipboard text alone is 8 MiB.
  const std::string large = R"({"text":")" + std::string(8 << 20, 'x') + R"(","source":"Phone","updatedAt":1})";
  // Runs once with a body framed by its length and once chunked, each with a fresh memo.
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "by length");
    HubReadMemo memo;
    Reply big = Reply::json(200, large);
    if (chunked) big.chunked(1 << 16);
    server.on("/api/clipboard", big);
    fetch_hub_snapshot(server.base_url(), memo);
    // After one poll the memo holds the whole parsed large text, so the later check starts from a
    // memo that really kept it.
    ASSERT_EQ(memo.clipboard.value->text.size(), std::size_t{8} << 20);
    // Two further polls with small bodies follow, and by the test's rule the large answer must be
    // released after the second.
    for (const char* other : {"other", "copied"}) {
      server.on("/api/clipboard", Reply::json(200, std::string(R"({"text":")") + other + R"(","source":"P"})"));
      fetch_hub_snapshot(server.base_url(), memo);
    }
    ASSERT_TRUE(memo.clipboard.body);
    // Capacity is checked rather than size, so storage that is still reserved after clearing
    // counts. The bound, 1 << 20 or 1 MiB, is an eighth of the 8 MiB that was held, so keeping
    // either large buffer fails it.
    EXPECT_LT(memo.clipboard.body->capacity() + memo.clipboard.room.capacity(), std::size_t{1} << 20);
  }
}

TEST(FetchHubSnapshot, NoHubOrNonHttpBaseGivesTheUnreachableSnapshot) {
  test::ensure_curl_initialised();
  // A loopback port with nothing listening, so the connection is refused.
  std::string refused = "http://127.0.0.1:" + std::to_string(test::unused_loopback_port());
  EXPECT_EQ(fetch_hub_snapshot(refused), unreachable_snapshot());

  LoopbackHttpServer server;
  serve_full_hub(server);
  std::string https = server.base_url();
  // Replaces the first four characters, "http", with "https", giving the same live server under a
  // scheme the fetch doesn't use.
  https.replace(0, 4, "https");
  EXPECT_EQ(fetch_hub_snapshot(https), unreachable_snapshot());
  EXPECT_EQ(fetch_hub_snapshot("not a url"), unreachable_snapshot());
  // Neither the https base nor "not a url" opened a connection to the live server, so both are
  // turned away before connecting.
  EXPECT_EQ(server.connection_count(), 0u);
  EXPECT_EQ(std::string(kHubUnreachableText).size(), 52u);
}

TEST(FetchHubSnapshot, TheBaseIsUsedAsItStands) {
  LoopbackHttpServer server;
  // Any path without its own reply gets an empty JSON array.
  server.otherwise(Reply::json(200, "[]"));
  // Pairing is served only at the doubled-slash targets, so a present pairing proves the fetch
  // joined base and path without dropping a slash.
  server.on("//api/pairing", Reply::json(200, kPairing));
  server.on("/hub//api/pairing", Reply::json(200, kPairing));

  // A base ending in '/' followed by "/api/..." gives targets that start with "//api/".
  HubSnapshot s = fetch_hub_snapshot(server.base_url() + "/");
  EXPECT_TRUE(s.pairing);
  ASSERT_EQ(server.request_count(), 6u);
  // rfind(prefix, 0) == 0 tests that the target starts with the prefix.
  for (const auto& r : server.requests()) EXPECT_EQ(r.target.rfind("//api/", 0), 0u) << r.target;

  LoopbackHttpServer prefixed;
  prefixed.otherwise(Reply::json(200, "[]"));
  // A base with a path prefix keeps both the prefix and its trailing slash, so targets start with
  // "/hub//api/".
  fetch_hub_snapshot(prefixed.base_url() + "/hub/");
  ASSERT_EQ(prefixed.request_count(), 6u);
  for (const auto& r : prefixed.requests()) EXPECT_EQ(r.target.rfind("/hub//api/", 0), 0u) << r.target;
}

// Each read starts only once the one before it has its answer: a slow read
// holds back the next.
TEST(FetchHubSnapshot, ReadsRunOneAfterAnother) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  // The six paths, in the order fetch_hub_snapshot reads them.
  const std::vector<std::string> paths = {"/api/pairing",       "/api/sessions",  "/api/trusted",
                                          "/api/notifications", "/api/clipboard", "/api/files"};
  // Each path in turn is the slow one, including the last, after which no read is left to hold
  // back.
  for (std::size_t slow = 0; slow < paths.size(); ++slow) {
    SCOPED_TRACE(paths[slow]);
    LoopbackHttpServer server;
    std::mutex mutex;
    std::map<std::string, Clock::time_point> arrived;
    // The handler may run on a different thread from the test, which is blocked inside the fetch,
    // hence the mutex around arrived.
    server.otherwise([&](const test::RecordedRequest& r) {
      std::lock_guard<std::mutex> lock(mutex);
      arrived[r.path] = Clock::now();
      // Only the slow path's reply waits 400 ms. Every reply is an empty array, so pairing is
      // refused, yet all six reads still happen.
      return r.path == paths[slow] ? Reply::json(200, "[]").after(400ms) : Reply::json(200, "[]");
    });
    fetch_hub_snapshot(server.base_url());
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(arrived.size(), paths.size());
    for (std::size_t i = 1; i < paths.size(); ++i) {
      auto gap = arrived[paths[i]] - arrived[paths[i - 1]];
      // Only the read right after the slow one must come at least 400 ms later. For example, with
      // slow = 2 (/api/trusted), /api/notifications at i = 3 must trail it by 400 ms. The other
      // gaps need only be non-negative, which means the reads arrived in order.
      EXPECT_GE(gap, i == slow + 1 ? 400ms : 0ms) << paths[i];
    }
  }
}

}  // namespace
}  // namespace kw
