/*
 * Tests fetch_bridge_status and bridge_status_poll_loop against a loopback HTTP server. A table of
 * replies pins down which answers give a status and which give the unreachable value. It also
 * checks that each fetch sends exactly one plain GET and returns within a bound. The loop test
 * records when requests arrive and when the first repaint is asked for. From that it checks that
 * the status is stored before the repaint and that polls are 5 seconds apart.
 */
#include "bridge/bridge_poll.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/spawn_thread.h"
#include "support/counting_repaint.h"
#include "support/loopback_http_server.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::Reply;

// This is the User-Agent the fetch is expected to send, built from the version of the libcurl the
// test links.
std::string user_agent() { return std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version; }

TEST(FetchBridgeStatus, AnswersAndFailures) {
  // The body's two peers give the count 2; the loop test below shows the last flag dropping to
  // false when autoAccept is absent.
  const BridgeStatus open{"open", 2, true, true};
  const BridgeStatus down = bridge_status_unreachable();
  const std::string body = R"({"mode":"open","peers":[{},{}],"autoAccept":true})";
  struct Case {
    std::string name;
    Reply reply;
    BridgeStatus expected;
  } cases[] = {
      {"ok", Reply::json(200, body), open},
      {"chunked", Reply::json(200, body).chunked(4), open},
      {"close-delimited", Reply::json(200, body).close_delimited(), open},
      {"plain text type", Reply::status(200, body), open},
      {"reason-less", Reply::json(200, body).with_status_line("HTTP/1.1 200"), open},
      {"500 with json", Reply::json(500, body), down},
      {"404", Reply::json(404, body), down},
      {"empty 200", Reply::json(200, ""), down},
      {"empty 204", Reply::status(204), down},
      {"trailing value", Reply::json(200, body + " {}"), down},
      {"cut body", Reply::json(200, body).cut_after_body_bytes(10), down},
      {"answers at 600 ms", Reply::json(200, body).after(600ms), open},
      {"one second late", Reply::json(200, body).after(1000ms), down},
      {"body never ends", Reply::json(200, body).chunked().endless_body(), down},
      {"never answers", Reply::never_answer(), down},
      {"not http", Reply::raw_bytes("SSH-2.0-OpenSSH\r\n"), down},
  };
  // Each case gets a fresh server, so the request count and the recorded raw request belong to
  // that case alone.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer bridge;
    bridge.on("/admin/status", c.reply);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch_bridge_status(bridge.port()), c.expected);
    // The 600 ms answer is accepted and the 1000 ms one is not, so the fetch's limit lies between
    // them; 3 s bounds even the never-answering cases.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    auto requests = bridge.requests();
    // Exactly one request arrives, so a failed fetch is not retried.
    ASSERT_EQ(requests.size(), 1u);
    // The request is compared byte for byte: only Host with the loopback address and port,
    // User-Agent and Accept are sent.
    EXPECT_EQ(requests[0].raw, "GET /admin/status HTTP/1.1\r\nHost: 127.0.0.1:" +
                                   std::to_string(bridge.port()) + "\r\nUser-Agent: " + user_agent() +
                                   "\r\nAccept: */*\r\n\r\n");
  }
}

TEST(FetchBridgeStatus, NoBridgeOrPortZeroIsUnreachable) {
  // A closed port and port 0 both give the unreachable value.
  EXPECT_EQ(fetch_bridge_status(test::unused_loopback_port()), bridge_status_unreachable());
  EXPECT_EQ(fetch_bridge_status(0), bridge_status_unreachable());
}

TEST(BridgeStatusPollLoop, StoresTheStatusThenAsksForARepaintWithin5s) {
  // The loop never ends, so it keeps the bridge alive: no later server in this
  // process can get the port it goes on polling.
  auto bridge = std::make_shared<LoopbackHttpServer>();
  // Arrival times of each status request are kept in a shared cell because the handler may run on
  // the server's own thread.
  auto polls = std::make_shared<SharedCell<std::vector<std::chrono::steady_clock::time_point>>>(
      std::vector<std::chrono::steady_clock::time_point>{});
  bridge->on("/admin/status", [polls](const test::RecordedRequest&) {
    auto times = polls->copy();
    times.push_back(std::chrono::steady_clock::now());
    polls->replace(std::move(times));
    // This body has no autoAccept key and three peers, which the test expects to read as
    // {"receive", 3, true, false}.
    return Reply::json(200, R"({"mode":"receive","peers":[1,2,3]})");
  });
  auto cell = make_shared_cell(bridge_status_unreachable());
  test::CountingRepaint counting;
  auto first_repaint = std::make_shared<SharedCell<std::chrono::steady_clock::time_point>>(
      std::chrono::steady_clock::time_point{});
  // Reading the cell from the repaint request shows the value is already
  // stored and the lock already released.
  auto seen = std::make_shared<SharedCell<BridgeStatus>>(bridge_status_unreachable());
  // The handler records the time of the first repaint request, copies the cell, then forwards the
  // delay to the counting handle.
  RepaintHandle repaint([counting, cell, seen, first_repaint](std::chrono::milliseconds within) {
    if (counting.count() == 0) first_repaint->replace(std::chrono::steady_clock::now());
    seen->replace(cell->copy());
    counting.handle().request_repaint_within(within);
  });
  // Every capture is a shared pointer, so the detached loop keeps them alive after the test
  // returns.
  spawn_detached([cell, repaint, bridge] { bridge_status_poll_loop(cell, repaint, bridge->port()); });

  // Waits up to 5 s (500 × 10 ms) for the first repaint request.
  for (int i = 0; i < 500 && counting.count() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(counting.count(), 1);
  const BridgeStatus expected{"receive", 3, true, false};
  EXPECT_EQ(seen->copy(), expected);
  EXPECT_EQ(cell->copy(), expected);
  {
    std::lock_guard<std::mutex> lock(counting.state->mutex);
    // Exactly one repaint request has been made, asking for a repaint within 5000 ms.
    EXPECT_EQ(counting.state->delays, (std::vector<std::chrono::milliseconds>{5000ms}));
  }
  EXPECT_EQ(bridge->request_count(), 1u);  // the next poll waits 5 s
  // ... and not longer.
  for (int i = 0; i < 800 && polls->copy().size() < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(polls->copy().size(), 2u);
  // The pause runs from the first repaint to the second request; the range of 4950 to 5600 ms
  // allows for timer and scheduling slack.
  auto pause = polls->copy()[1] - first_repaint->copy();
  EXPECT_GE(pause, 4950ms);
  EXPECT_LT(pause, 5600ms);
}

}  // namespace
}  // namespace kw
