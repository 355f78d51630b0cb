/*
 * Checks that enable_bridge_receiving_worker sends one POST of {"mode":"receive"} to the bridge's
 * /admin/mode on a loopback server. It must return while the reply body is still streaming, and
 * raise nothing when no server listens or the reply is a 500.
 */
#include "bridge/bridge_receive_mode.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "support/loopback_http_server.h"

namespace kw {
namespace {

using test::LoopbackHttpServer;
using test::Reply;

// The expected User-Agent is built from the linked libcurl's runtime version, so the byte-for-byte
// comparison below holds with whichever libcurl is installed.
std::string user_agent() { return std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version; }

TEST(EnableBridgeReceivingWorker, PostsTheModeSwitchOnce) {
  LoopbackHttpServer bridge;
  bridge.on("/admin/mode", Reply::json(200, "").chunked().endless_body());
  enable_bridge_receiving_worker(bridge.port());  // returns although the body never ends
  auto requests = bridge.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The whole request is compared exactly; 18 is the length of the body {"mode":"receive"}.
  EXPECT_EQ(requests[0].raw, "POST /admin/mode HTTP/1.1\r\nHost: 127.0.0.1:" +
                                 std::to_string(bridge.port()) + "\r\nUser-Agent: " + user_agent() +
                                 "\r\nAccept: */*\r\nContent-Type: application/json\r\n"
                                 "Content-Length: 18\r\n\r\n{\"mode\":\"receive\"}");
  EXPECT_EQ(requests[0].body.size(), 18u);
}

TEST(EnableBridgeReceivingWorker, FailsSilently) {
  // Nothing listens on this port, so the connection fails; the call only has to return.
  enable_bridge_receiving_worker(test::unused_loopback_port());
  LoopbackHttpServer bridge;
  bridge.on("/admin/mode", Reply::json(500, "{}"));
  enable_bridge_receiving_worker(bridge.port());
  // A single request after a 500 shows the error status is not retried.
  EXPECT_EQ(bridge.request_count(), 1u);
}

}  // namespace
}  // namespace kw
