// Fuzzes http_send against a loopback server that answers with the input's
// bytes as they stand: curl reads the response, the HTTP layer's callbacks
// judge the status line, the head's end, the Location and the redirect rules.
//
// Input: one flags byte (method, body, read_body, overall limit), then the
// raw responses for the first, second, ... connection, separated by
// "\n--next--\n"; the last one answers every later connection too.
//
// The client can only reach that server: connect() and getaddrinfo() are
// replaced here so that a Location naming any other host or port fails at
// once instead of leaving the machine.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "hub/http_client.h"
#include "support/curl_init.h"
#include "support/loopback_http_server.h"

namespace {

std::atomic<int> g_server_port{-1};

}  // namespace

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  if (address != nullptr && address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (in->sin_addr.s_addr == htonl(INADDR_LOOPBACK) && ntohs(in->sin_port) == g_server_port)
      return static_cast<int>(::syscall(SYS_connect, fd, address, length));
  }
  errno = ECONNREFUSED;
  return -1;
}

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  addrinfo numeric{};
  if (hints != nullptr) numeric = *hints;
  numeric.ai_flags |= AI_NUMERICHOST;  // never a name lookup
  return real(node, service, &numeric, result);
}

namespace {

using kw::HttpMethod;
using kw::test::LoopbackHttpServer;
using kw::test::RecordedRequest;
using kw::test::Reply;

constexpr std::string_view kSeparator = "\n--next--\n";

std::vector<std::string> split_responses(std::string_view rest) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t at = rest.find(kSeparator);
    out.emplace_back(rest.substr(0, at));
    if (at == std::string_view::npos) return out;
    rest.remove_prefix(at + kSeparator.size());
  }
}

const char* method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Delete: return "DELETE";
  }
  return "";
}

struct Run {
  kw::HttpOutcome outcome;
  std::vector<RecordedRequest> requests;
  std::size_t connections = 0;
};

Run run_exchange(const kw::HttpRequest& base, const std::vector<std::string>& responses) {
  Run run;
  LoopbackHttpServer server;
  server.otherwise([&responses](const RecordedRequest& r) {
    return Reply::raw_bytes(responses[std::min(r.connection, responses.size() - 1)]);
  });
  g_server_port = server.port();
  kw::HttpRequest request = base;
  request.url = server.url("/start");
  run.outcome = kw::http_send(request);
  run.requests = server.requests();
  run.connections = server.connection_count();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::vector<std::string> responses =
      split_responses(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  kw::HttpRequest request;
  static constexpr HttpMethod kMethods[] = {HttpMethod::Get, HttpMethod::Post, HttpMethod::Delete,
                                            HttpMethod::Get};
  request.method = kMethods[flags & 3];
  if ((flags & 4) && request.method != HttpMethod::Get) request.json_body = "{\"mode\":\"receive\"}";
  request.read_body = (flags & 8) == 0;
  if (flags & 16) request.overall_timeout = std::chrono::milliseconds(900);

  const Run run = run_exchange(request, responses);
  const kw::HttpOutcome& outcome = run.outcome;

  FUZZ_CHECK(outcome.ok() == outcome.error.empty());
  // One connection per hop: the first request and at most four redirects.
  FUZZ_CHECK(run.connections >= 1 && run.connections <= 5);
  FUZZ_CHECK(run.requests.size() <= run.connections);
  if (!run.requests.empty()) {
    FUZZ_CHECK(run.requests[0].method == method_name(request.method));
    FUZZ_CHECK(run.requests[0].body == request.json_body.value_or(""));
  }
  // A follow-up is always a GET without a body.
  for (std::size_t i = 1; i < run.requests.size(); ++i) {
    FUZZ_CHECK(run.requests[i].method == "GET");
    FUZZ_CHECK(run.requests[i].body.empty());
    FUZZ_CHECK(!run.requests[i].header("Content-Length"));
  }
  if (outcome.ok()) {
    const int status = outcome.response->status;
    FUZZ_CHECK(status >= 200 && status < 400);
    const std::string& last = responses[std::min(run.connections - 1, responses.size() - 1)];
    FUZZ_CHECK(outcome.response->body.size() <= last.size());
    if (!request.read_body) FUZZ_CHECK(outcome.response->body.empty());
  }

  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kw::test::ensure_curl_initialised();
  return 0;
}
