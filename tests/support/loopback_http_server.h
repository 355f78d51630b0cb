#pragma once

// A real HTTP/1.1 server on 127.0.0.1 for tests. It listens on an ephemeral
// port, serves every connection on its own thread, records the exact bytes of
// every request, and answers from a script.
//
//   kw::test::LoopbackHttpServer server;
//   server.on("/api/pairing", Reply::json(200, R"({"name":"hub"})"));
//   server.on("/old", Reply::redirect(303, "/new"));
//   server.on("/slow", Reply::json(200, "{}").after(std::chrono::seconds(1)));
//   server.on("/hang", Reply::never_answer());
//   server.on("/odd", Reply::raw_bytes("HTP/1.1 200 OK\r\n\r\n"));
//   server.on("/cut", Reply::json(200, "[1,2]").cut_after_body_bytes(2).then_reset());
//   server.on("/drip", Reply::json(200, "[]").dripped(std::chrono::seconds(1)));
//   server.on("/count", [](const RecordedRequest& r) { return Reply::status(204); });
//   ... http_send({.url = server.url("/api/pairing")}) ...
//   ASSERT_TRUE(server.wait_for_requests(1, std::chrono::seconds(5)));
//   EXPECT_EQ(server.requests()[0].raw, "GET /api/pairing HTTP/1.1\r\nHost: ...");
//
// Routing: a request goes to the route whose key equals its full target
// (path with query) if there is one, else to the route equal to its path
// (without query), else to the fallback (by default 404 with a short text
// body). `on` with an existing key replaces that route.
//
// Connections are kept alive after a reply framed by Content-Length or chunked
// encoding, so several requests on one connection are served in turn; the
// `connection` index of each recorded request tells them apart.
//
// The destructor stops everything: it wakes every connection thread (also
// those holding a connection open, delaying, or streaming an endless body),
// closes the sockets and waits for its threads. The constructor also makes sure
// libcurl's global state is initialised once per process, so tests that use
// the server can call http_send directly.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kw::test {

// One request as the server received it.
struct RecordedRequest {
  std::string raw;           // every byte of this request: head, then body as framed on the wire
  std::string head;          // request line and header lines, through the blank line
  std::string request_line;  // e.g. "GET /x?y=1 HTTP/1.1"
  std::string method;
  std::string target;        // as sent, query included
  std::string path;          // target without "?query"
  std::string version;       // e.g. "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in order; names as sent, values trimmed
  std::string body;          // by Content-Length, or de-chunked; empty when there is none
  std::size_t connection = 0;  // index of the connection it came on, in accept order

  // First header with this name (compared case-insensitively), if any.
  std::optional<std::string> header(std::string_view name) const;
  // Header names in the order they were sent.
  std::vector<std::string> header_names() const;
};

// What the server sends back for one request. Build one with the static
// makers and adjust it with the chainable setters.
struct Reply {
  enum class Framing {
    ContentLength,   // adds "Content-Length: <body size>" unless a header gives one
    Chunked,         // adds "Transfer-Encoding: chunked" and chunk-encodes the body
    CloseDelimited,  // no length: the body ends when the server closes
    AsIs,            // headers and body exactly as given; then the connection is closed
  };

  std::string status_line = "HTTP/1.1 200 OK";  // without CR LF
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Framing framing = Framing::ContentLength;
  std::size_t chunk_size = 0;              // Chunked: bytes per chunk, 0 = one chunk
  std::chrono::milliseconds delay{0};      // wait this long before sending anything
  bool hold_open = false;                  // send nothing; keep the connection open until shutdown
  std::optional<std::string> raw;          // send exactly these bytes, then close
  std::optional<std::size_t> cut_after;    // send the head and only this many body bytes (as framed), then close
  bool stall_after_head = false;           // send the head, then nothing more until shutdown
  bool endless = false;                    // after the head, stream body bytes until the client goes away
                                           // (chunks, or under a 1 TiB Content-Length)
  bool close_after = false;                // close the connection after this reply
  bool reset = false;                      // end the connection with a reset (RST), not a FIN, after what is sent
  std::chrono::milliseconds drip{0};       // send the body (raw: every byte) one byte at a time, this long apart

  // "HTTP/1.1 <code> <reason>" with a text/plain body.
  static Reply status(int code, std::string body = "");
  // "HTTP/1.1 <code> <reason>", Content-Type: application/json.
  static Reply json(int code, std::string body);
  // "HTTP/1.1 <code> <reason>" with a Location header and an empty body.
  static Reply redirect(int code, std::string location);
  // Exactly these bytes, nothing added; then the connection is closed.
  static Reply raw_bytes(std::string bytes);
  // Accept the request and never answer.
  static Reply never_answer();

  Reply& with_status_line(std::string line);
  Reply& with_header(std::string name, std::string value);
  Reply& chunked(std::size_t bytes_per_chunk = 0);
  Reply& close_delimited();
  Reply& as_is();
  Reply& after(std::chrono::milliseconds wait);
  Reply& cut_after_body_bytes(std::size_t n);
  Reply& then_stall();
  Reply& endless_body();
  Reply& then_close();
  Reply& then_reset();
  Reply& dripped(std::chrono::milliseconds per_byte);
};

// The standard reason phrase for a status code ("OK", "Not Found", ...), or
// "Status" for one it does not know.
std::string reason_phrase(int code);

// A loopback port that nothing listens on at the moment of the call (bound,
// read, then closed): connecting to it is refused.
std::uint16_t unused_loopback_port();

class LoopbackHttpServer {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string base_url() const;
  // base_url() + path
  std::string url(std::string_view path) const;

  void on(std::string target_or_path, Reply reply);
  void on(std::string target_or_path, Handler handler);
  void otherwise(Reply reply);
  void otherwise(Handler handler);

  // Complete requests received so far, in the order they were finished.
  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  // Connections accepted so far.
  std::size_t connection_count() const;
  // Every byte received on each connection, in accept order (also bytes that
  // never formed a complete request).
  std::vector<std::string> connection_bytes() const;

  // Wait until at least `n` complete requests (or accepted connections) have
  // been recorded; false if the timeout passed first.
  bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const;
  bool wait_for_connections(std::size_t n, std::chrono::milliseconds timeout) const;

 private:

  void accept_loop();
  bool serve(int fd, std::size_t index);  // true: end with a reset
  void close_gracefully(int fd);
  void close_with_reset(int fd);
  bool read_more(int fd, std::size_t index, std::string& buffer);
  bool send_all(int fd, std::string_view bytes);
  bool send_dripped(int fd, std::string_view bytes, std::chrono::milliseconds drip);
  bool wait_or_stop(std::chrono::milliseconds wait);  // false if stopped
  void wait_for_stop();
  bool send_reply(int fd, const Reply& reply);  // false: close the connection (reply.reset: with a reset)
  Reply answer(const RecordedRequest& request);

  std::uint16_t port_ = 0;
  int listen_fd_ = -1;
  int wake_read_ = -1;
  int wake_write_ = -1;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string, Handler> routes_;
  Handler fallback_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::string> connection_bytes_;
  std::size_t active_connections_ = 0;
  std::thread accept_thread_;
};

}  // namespace kw::test
