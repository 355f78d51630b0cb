#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "support/curl_init.h"

namespace kw::test {
namespace {

// ASCII-only lowercasing; header names are compared without regard to case.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Trims only spaces and tabs, the whitespace allowed around a header value.
std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Lowercase hex with no leading zeros, as chunk-size lines use; 16384 becomes 4000.
std::string hex(std::size_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%zx", n);
  return buf;
}

std::string status_line_for(int code) {
  return "HTTP/1.1 " + std::to_string(code) + " " + reason_phrase(code);
}

bool has_header(const Reply& reply, std::string_view name) {
  for (const auto& [n, v] : reply.headers)
    if (same_name(n, name)) return true;
  return false;
}

// Parses the request head (through the blank line) into `out`; false if it
// is not a request line plus header lines.
bool parse_head(std::string_view head, RecordedRequest& out) {
  out.head = std::string(head);
  std::size_t line_end = head.find("\r\n");
  // The caller passes the head through its blank line, so a line end is always found.
  out.request_line = std::string(head.substr(0, line_end));
  std::size_t sp1 = out.request_line.find(' ');
  std::size_t sp2 = out.request_line.rfind(' ');
  // The request line is split at its first and last space, so "GET /a?b=1 HTTP/1.1" gives target
  // /a?b=1 and path /a; a line with only one space has sp1 == sp2 and is rejected.
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  out.method = out.request_line.substr(0, sp1);
  out.target = out.request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  out.version = out.request_line.substr(sp2 + 1);
  out.path = out.target.substr(0, out.target.find('?'));
  std::size_t pos = line_end + 2;
  while (pos < head.size()) {
    std::size_t end = head.find("\r\n", pos);
    // end == pos is the blank line that closes the head.
    if (end == std::string::npos || end == pos) break;
    std::string_view line = head.substr(pos, end - pos);
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    out.headers.emplace_back(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
    pos = end + 2;
  }
  return true;
}

// Decodes a chunked body that starts at `start`. Returns the offset just past
// its end, or npos when more bytes are needed; throws on a malformed body.
std::size_t parse_chunked(const std::string& buf, std::size_t start, std::string& body) {
  body.clear();
  std::size_t pos = start;
  for (;;) {
    std::size_t line_end = buf.find("\r\n", pos);
    if (line_end == std::string::npos) return std::string::npos;
    std::string size_text = buf.substr(pos, line_end - pos);
    // Chunk extensions after ';' are ignored.
    size_text = size_text.substr(0, size_text.find(';'));
    std::size_t size = std::stoul(size_text, nullptr, 16);
    pos = line_end + 2;
    if (size == 0) {
      // Trailer lines, then the blank line.
      for (;;) {
        std::size_t end = buf.find("\r\n", pos);
        if (end == std::string::npos) return std::string::npos;
        if (end == pos) return end + 2;
        pos = end + 2;
      }
    }
    // The data must be followed by two more bytes; they are skipped without checking that they are
    // CRLF.
    if (buf.size() < pos + size + 2) return std::string::npos;
    body.append(buf, pos, size);
    pos += size + 2;
  }
}

}  // namespace

// Returns the first header whose name matches without regard to case.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (same_name(n, name)) return v;
  return std::nullopt;
}

// Names as received, in order, duplicates included.
std::vector<std::string> RecordedRequest::header_names() const {
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.first);
  return names;
}

std::string reason_phrase(int code) {
  switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Any other code gets the generic phrase Status.
    default: return "Status";
  }
}

// No Content-Length is set here; send_reply adds one at send time unless a header already gives
// it.
Reply Reply::status(int code, std::string body) {
  Reply r;
  r.status_line = status_line_for(code);
  r.headers.emplace_back("Content-Type", "text/plain");
  r.body = std::move(body);
  return r;
}

Reply Reply::json(int code, std::string body) {
  Reply r;
  r.status_line = status_line_for(code);
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = std::move(body);
  return r;
}

// A redirect carries only a Location header and an empty body.
Reply Reply::redirect(int code, std::string location) {
  Reply r;
  r.status_line = status_line_for(code);
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

// Raw bytes are sent exactly as given, ignoring the status line, headers and framing, and the
// connection is then closed.
Reply Reply::raw_bytes(std::string bytes) {
  Reply r;
  r.raw = std::move(bytes);
  return r;
}

// The connection stays open and silent until the server stops.
Reply Reply::never_answer() {
  Reply r;
  r.hold_open = true;
  return r;
}

// Each modifier changes one field and returns *this, so a fault can be built as a chain on top of
// a factory.
Reply& Reply::with_status_line(std::string line) { status_line = std::move(line); return *this; }
Reply& Reply::with_header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}
// A chunk size of 0 sends the whole body as one chunk.
Reply& Reply::chunked(std::size_t bytes_per_chunk) {
  framing = Framing::Chunked;
  chunk_size = bytes_per_chunk;
  return *this;
}
Reply& Reply::close_delimited() { framing = Framing::CloseDelimited; return *this; }
Reply& Reply::as_is() { framing = Framing::AsIs; return *this; }
Reply& Reply::after(std::chrono::milliseconds wait) { delay = wait; return *this; }
Reply& Reply::cut_after_body_bytes(std::size_t n) { cut_after = n; return *this; }
Reply& Reply::then_stall() { stall_after_head = true; return *this; }
Reply& Reply::endless_body() { endless = true; return *this; }
Reply& Reply::then_close() { close_after = true; return *this; }
Reply& Reply::then_reset() { reset = true; return *this; }
Reply& Reply::dripped(std::chrono::milliseconds per_byte) { drip = per_byte; return *this; }

// Binding to port 0 lets the kernel choose a free port, which is read back and then released;
// nothing holds the port after this returns.
std::uint16_t unused_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot reserve a loopback port");
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

LoopbackHttpServer::LoopbackHttpServer() {
  ensure_curl_initialised();
  int pipe_fds[2];
  // The wake pipe exists before the accept thread starts, since every poll watches its read end.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];

  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 128) != 0)
    throw std::runtime_error(std::string("bind/listen failed: ") + std::strerror(errno));
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);

  // The default for unrouted requests is a plain 404.
  fallback_ = [](const RecordedRequest&) { return Reply::status(404, "not found"); };
  // Started last, once every field it reads has been set.
  accept_thread_ = std::thread([this] { accept_loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting stopping_ under the lock and notifying ends wait_or_stop and wait_for_stop in the
    // connection threads.
    stopping_ = true;
  }
  changed_.notify_all();
  // Never read: the pipe stays readable, so every poll below wakes up.
  char byte = 1;
  (void)!::write(wake_write_, &byte, 1);
  accept_thread_.join();
  // No new connections after the accept loop has ended.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Connection threads decrement the count and notify under the lock as their last step, so this
    // wait ends only once none of them will touch members again.
    changed_.wait(lock, [&] { return active_connections_ == 0; });
  }
  ::close(listen_fd_);
  ::close(wake_read_);
  ::close(wake_write_);
}

std::string LoopbackHttpServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackHttpServer::url(std::string_view path) const {
  return base_url() + std::string(path);
}

// The Reply is copied into the handler, so every request to this key gets the same reply.
void LoopbackHttpServer::on(std::string target_or_path, Reply reply) {
  on(std::move(target_or_path), Handler([reply](const RecordedRequest&) { return reply; }));
}

void LoopbackHttpServer::on(std::string target_or_path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A later registration with the same key replaces the earlier one.
  routes_[std::move(target_or_path)] = std::move(handler);
}

void LoopbackHttpServer::otherwise(Reply reply) {
  otherwise(Handler([reply](const RecordedRequest&) { return reply; }));
}

void LoopbackHttpServer::otherwise(Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = std::move(handler);
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t LoopbackHttpServer::request_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

// Counts every connection ever accepted, not just the open ones, because connection_bytes_ gains
// one entry per accept and is never shrunk.
std::size_t LoopbackHttpServer::connection_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connection_bytes_.size();
}

std::vector<std::string> LoopbackHttpServer::connection_bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connection_bytes_;
}

// True once at least n requests are recorded; false if the timeout passes first.
bool LoopbackHttpServer::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

bool LoopbackHttpServer::wait_for_connections(std::size_t n,
                                              std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return connection_bytes_.size() >= n; });
}

void LoopbackHttpServer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    // No timeout: only a connection or the wake pipe ends the wait.
    int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Catches a connection accepted just as the destructor began, so no thread starts after the
    // destructor has stopped waiting for new ones.
    if (stopping_) {
      ::close(fd);
      return;
    }
    // The thread appends the connection's raw bytes at this index.
    std::size_t index = connection_bytes_.size();
    connection_bytes_.emplace_back();
    ++active_connections_;
    // Detached, and counted instead of joined, so that a server that serves
    // for a long time does not pile up finished threads.
    std::thread([this, fd, index] {
      // serve returns true only when the reply asks for a reset.
      if (serve(fd, index)) {
        close_with_reset(fd);
      } else {
        close_gracefully(fd);
      }
      std::lock_guard<std::mutex> done(mutex_);
      --active_connections_;
      changed_.notify_all();  // under the lock: the destructor may free us right after
    }).detach();
    // Lets wait_for_connections see the new entry.
    changed_.notify_all();
  }
}

void LoopbackHttpServer::close_gracefully(int fd) {
  // Send our FIN and let the client close first, so unread bytes on our side
  // never turn the close into a reset that would cut a close-delimited body.
  ::shutdown(fd, SHUT_WR);
  // Waits at most one second for the client's end of stream, reading and discarding whatever
  // arrives, and gives up early if the server stops.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    int n = ::poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (fds[1].revents & POLLIN)) break;
    char sink[4096];
    if (::recv(fd, sink, sizeof sink, 0) <= 0) break;
  }
  ::close(fd);
}

void LoopbackHttpServer::close_with_reset(int fd) {
  // A zero linger time makes close() drop what is unsent and send a reset.
  linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(fd);
}

// Waits for data or the wake pipe, then appends what arrived both to the parse buffer and to the
// connection's record; returns false on end of stream, an error or stop.
bool LoopbackHttpServer::read_more(int fd, std::size_t index, std::string& buffer) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN)) return false;
    char chunk[16384];
    ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
    std::lock_guard<std::mutex> lock(mutex_);
    connection_bytes_[index].append(chunk, static_cast<std::size_t>(got));
    changed_.notify_all();
    return true;
  }
}

bool LoopbackHttpServer::send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_read_, POLLIN, 0}};
    int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN)) return false;
    if (fds[0].revents & (POLLERR | POLLHUP)) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; partial sends
    // loop until everything is written.
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Sends one byte at a time, waiting before every byte except the first, so 5 bytes at one second
// each take about 4 seconds; a stop ends it early with false.
bool LoopbackHttpServer::send_dripped(int fd, std::string_view bytes,
                                      std::chrono::milliseconds drip) {
  if (drip.count() <= 0) return send_all(fd, bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && !wait_or_stop(drip)) return false;
    if (!send_all(fd, bytes.substr(i, 1))) return false;
  }
  return true;
}

bool LoopbackHttpServer::wait_or_stop(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  // True when the whole wait passed without a stop.
  return !changed_.wait_for(lock, wait, [&] { return stopping_; });
}

void LoopbackHttpServer::wait_for_stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return stopping_; });
}

// The handler is copied under the lock and called outside it, so a slow handler blocks neither
// other connections nor route changes.
Reply LoopbackHttpServer::answer(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = routes_.find(request.target);
    if (it == routes_.end()) it = routes_.find(request.path);
    handler = it != routes_.end() ? it->second : fallback_;
  }
  return handler(request);
}

// Serves requests one after another on the same connection. Bytes left after a request stay in
// buffer for the next one. A request with neither a chunked Transfer-Encoding nor a Content-Length
// has an empty body. A false return closes gracefully and true closes with a reset.
bool LoopbackHttpServer::serve(int fd, std::size_t index) {
  std::string buffer;
  for (;;) {
    std::size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos)
      if (!read_more(fd, index, buffer)) return false;
    head_end += 4;

    RecordedRequest request;
    request.connection = index;
    if (!parse_head(std::string_view(buffer).substr(0, head_end), request)) return false;

    std::size_t end = head_end;
    auto te = request.header("Transfer-Encoding");
    auto cl = request.header("Content-Length");
    try {
      if (te && te->find("chunked") != std::string::npos) {
        while ((end = parse_chunked(buffer, head_end, request.body)) == std::string::npos)
          if (!read_more(fd, index, buffer)) return false;
      } else if (cl) {
        std::size_t length = std::stoul(*cl);
        while (buffer.size() < head_end + length)
          if (!read_more(fd, index, buffer)) return false;
        request.body = buffer.substr(head_end, length);
        end = head_end + length;
      }
    } catch (const std::exception&) {
      return false;  // a malformed length or chunk: drop the connection
    }
    // raw is the head and body exactly as they arrived.
    request.raw = buffer.substr(0, end);
    buffer.erase(0, end);

    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before answering, so a test waiting for requests sees this one even if its reply
      // never comes.
      requests_.push_back(request);
    }
    changed_.notify_all();

    const Reply reply = answer(request);
    // When the reply ends the connection, its reset flag chooses how it is closed.
    if (!send_reply(fd, reply)) return reply.reset;
  }
}

// Steps run in a fixed order: delay, hold_open, raw bytes, then head and framed body. Returns true
// only when the connection may carry another request.
bool LoopbackHttpServer::send_reply(int fd, const Reply& reply) {
  if (reply.delay.count() > 0 && !wait_or_stop(reply.delay)) return false;
  if (reply.hold_open) {
    wait_for_stop();
    return false;
  }
  if (reply.raw) {
    send_dripped(fd, *reply.raw, reply.drip);
    return false;
  }

  std::string head = reply.status_line + "\r\n";
  for (const auto& [n, v] : reply.headers) head += n + ": " + v + "\r\n";
  std::string body;
  switch (reply.framing) {
    case Reply::Framing::ContentLength:
      // A Content-Length set through with_header is left as given, even if it disagrees with the
      // body.
      if (!has_header(reply, "Content-Length")) {
        // An endless body announces a length it will never reach.
        std::string length = reply.endless ? "1099511627776" : std::to_string(reply.body.size());
        head += "Content-Length: " + length + "\r\n";
      }
      body = reply.body;
      break;
    case Reply::Framing::Chunked: {
      if (!has_header(reply, "Transfer-Encoding")) head += "Transfer-Encoding: chunked\r\n";
      // A 10-byte body with chunk size 4 goes out as chunks of 4, 4 and 2 and then the terminator;
      // an empty body sends only the terminator.
      std::size_t step = reply.chunk_size ? reply.chunk_size : reply.body.size();
      for (std::size_t i = 0; i < reply.body.size(); i += step) {
        std::string_view piece = std::string_view(reply.body).substr(i, step);
        body += hex(piece.size()) + "\r\n" + std::string(piece) + "\r\n";
      }
      // An endless body leaves out the terminator, so the filler chunks that follow stay valid.
      if (!reply.endless) body += "0\r\n\r\n";
      break;
    }
    case Reply::Framing::CloseDelimited:
    case Reply::Framing::AsIs:
      body = reply.body;
      break;
  }
  head += "\r\n";

  // The cut counts framed bytes, so with chunked framing the chunk-size lines count toward it.
  if (reply.cut_after) body.resize(std::min(body.size(), *reply.cut_after));
  if (!send_all(fd, head)) return false;
  // The head goes out, and then nothing more is sent until the server stops.
  if (reply.stall_after_head) {
    wait_for_stop();
    return false;
  }
  if (!send_dripped(fd, body, reply.drip)) return false;
  // A cut reply always ends the connection.
  if (reply.cut_after) return false;
  if (reply.endless) {
    std::string filler(16384, 'x');
    if (reply.framing == Reply::Framing::Chunked) filler = hex(filler.size()) + "\r\n" + filler + "\r\n";
    // Repeats until a send fails, when the peer closes or the server stops.
    while (send_all(fd, filler)) {
    }
    return false;
  }
  // Any of these ends the connection; otherwise it stays open for the next request.
  if (reply.reset || reply.close_after || reply.framing == Reply::Framing::CloseDelimited ||
      reply.framing == Reply::Framing::AsIs)
    return false;
  return true;
}

}  // namespace kw::test
