/*
 * Tests the loopback HTTP test server itself with a raw socket client, so the other hub tests can
 * rely on what it records and sends. Requests are pipelined, framed by Content-Length or chunked
 * encoding, and recorded byte for byte per connection. Replies can be length-framed, chunked,
 * close-delimited, cut short, raw, reset or dripped, and the destructor closes connections it is
 * still holding. wait_for_requests is called before reading records that arrive asynchronously.
 */
#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace kw::test {
namespace {

using namespace std::chrono_literals;

// A bare client: sends `bytes`, half-closes, and returns all it gets back.
std::string exchange_raw(std::uint16_t port, const std::string& bytes, bool half_close = true) {
  // With half_close the write side is shut after sending so the server sees end of input; the read
  // loop then runs until the server closes or an error occurs. MSG_NOSIGNAL keeps a send to a
  // closed peer from raising SIGPIPE.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  if (half_close) ::shutdown(fd, SHUT_WR);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

// Both requests are sent in one write on one connection, so the server must split them by their
// own framing.
TEST(LoopbackHttpServer, RecordsRequestsExactlyAndInOrder) {
  LoopbackHttpServer server;
  server.on("/a", Reply::status(204));
  // The value "  v " with padding must be read back trimmed as "v", and the query must stay in
  // target but not in path.
  const std::string first = "POST /a?q=1 HTTP/1.1\r\nHost: x\r\nX-Two:  v \r\nContent-Length: 3\r\n\r\nabc";
  const std::string second =
      "PUT /b HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n1;ext\r\n!\r\n0\r\n\r\n";
  exchange_raw(server.port(), first + second);
  ASSERT_TRUE(server.wait_for_requests(2, 5s));
  auto requests = server.requests();
  EXPECT_EQ(requests[0].raw, first);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/a?q=1");
  EXPECT_EQ(requests[0].path, "/a");
  EXPECT_EQ(requests[0].version, "HTTP/1.1");
  EXPECT_EQ(requests[0].header_names(), (std::vector<std::string>{"Host", "X-Two", "Content-Length"}));
  // Header lookup matches names case-insensitively: "x-two" finds "X-Two".
  EXPECT_EQ(requests[0].header("x-two"), "v");
  EXPECT_EQ(requests[0].body, "abc");
  EXPECT_EQ(requests[1].raw, second);
  EXPECT_EQ(requests[1].body, "hi!");
  EXPECT_EQ(requests[1].connection, requests[0].connection);
  // connection_bytes keeps everything received on a connection, here both requests exactly as
  // written.
  EXPECT_EQ(server.connection_bytes().at(0), first + second);
}

TEST(LoopbackHttpServer, SendsEachFraming) {
  LoopbackHttpServer server;
  server.on("/len", Reply::json(200, "{}"));
  // chunked(2) splits "hello" into chunks of at most 2 bytes: "he", "ll", "o", then the
  // zero-length end chunk.
  server.on("/chunked", Reply::status(200, "hello").chunked(2));
  server.on("/close", Reply::status(200, "rest").close_delimited());
  // cut_after_body_bytes(4) still advertises Content-Length 10 but sends only "0123" before
  // closing.
  server.on("/cut", Reply::status(200, "0123456789").cut_after_body_bytes(4));
  // raw_bytes is sent verbatim even when it is not a valid status line.
  server.on("/raw", Reply::raw_bytes("HTP/1.1 200 OK\r\n\r\n"));
  const std::string get = " HTTP/1.1\r\nHost: x\r\n\r\n";
  EXPECT_EQ(exchange_raw(server.port(), "GET /len" + get),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_EQ(exchange_raw(server.port(), "GET /chunked" + get),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
            "2\r\nhe\r\n2\r\nll\r\n1\r\no\r\n0\r\n\r\n");
  EXPECT_EQ(exchange_raw(server.port(), "GET /close" + get),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nrest");
  EXPECT_EQ(exchange_raw(server.port(), "GET /cut" + get),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n\r\n0123");
  EXPECT_EQ(exchange_raw(server.port(), "GET /raw" + get), "HTP/1.1 200 OK\r\n\r\n");
  // A path with no registered reply gets a 404 with the 9-byte body "not found".
  EXPECT_EQ(exchange_raw(server.port(), "GET /missing" + get),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n\r\nnot found");
}

TEST(LoopbackHttpServer, HandlerSeesTheRequestAndShutdownEndsHeldConnections) {
  // The descriptor is declared outside the server's scope so it can be read after the server is
  // destroyed.
  int fd = -1;
  {
    LoopbackHttpServer server;
    // A handler receives the recorded request and builds the reply from it; here it echoes the
    // body back.
    server.on("/echo", [](const RecordedRequest& r) { return Reply::status(200, r.body); });
    server.on("/hold", Reply::never_answer());
    EXPECT_EQ(exchange_raw(server.port(), "POST /echo HTTP/1.1\r\nContent-Length: 2\r\n\r\nok"),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");

    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(server.port());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string req = "GET /hold HTTP/1.1\r\n\r\n";
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    // Two requests recorded: the echo and the held one, so the held connection is open when the
    // server goes out of scope.
    ASSERT_TRUE(server.wait_for_requests(2, 5s));
  }  // the destructor must not wait for the held connection
  char c;
  // recv returning 0 is an orderly close, so the held connection was shut rather than reset.
  EXPECT_EQ(::recv(fd, &c, 1, 0), 0);  // closed without a byte
  ::close(fd);
}

// A reset reaches the client as ECONNRESET after the bytes that were sent;
// a dripped reply arrives one byte at a time.
TEST(LoopbackHttpServer, ResetsAndDripsWhenAsked) {
  LoopbackHttpServer server;
  // then_reset sends the raw bytes and then resets the connection instead of closing it normally.
  server.on("/reset", Reply::raw_bytes("HTTP/1.1 200 OK\r\n").then_reset());
  server.on("/drip", Reply::raw_bytes("abcd").dripped(100ms));

  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(server.port());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string request = "GET /reset HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  // Waits until the request is recorded so reading does not start before the reply is sent.
  ASSERT_TRUE(server.wait_for_requests(1, 5s));
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) got.append(buf, static_cast<std::size_t>(n));
  // The loop ends on -1, not 0: the partial head is delivered first and the reset then shows as
  // ECONNRESET.
  EXPECT_EQ(n, -1);
  EXPECT_EQ(errno, ECONNRESET);
  ::close(fd);
  EXPECT_EQ(got, "HTTP/1.1 200 OK\r\n");

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(exchange_raw(server.port(), "GET /drip HTTP/1.1\r\nHost: x\r\n\r\n"), "abcd");
  // Four bytes with 100 ms between them give three gaps, so the exchange takes at least 300 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
}

}  // namespace
}  // namespace kw::test
