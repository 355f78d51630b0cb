// The least CPU the window's polls can cost on this machine: the same GETs
// at the same pauses (the six hub reads every 2 s, the bridge status every
// 5 s), each on a fresh loopback connection, made with the fewest system
// calls (blocking socket, one send, reads to the framed end, close) and no
// parsing. window_bench.sh sets it beside the window's workers.
//
//   request_floor HUB_URL BRIDGE_PORT SECONDS   prints "cpu_percent requests"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One GET; the answer is read up to its Content-Length (or to the close).
void get(std::uint16_t port, const char* path) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return;
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
    std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[65536];
    std::size_t wanted = std::string::npos;
    for (;;) {
      ssize_t n = ::recv(s, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
      if (wanted == std::string::npos) {
        auto end = answer.find("\r\n\r\n");
        auto length = answer.find("Content-Length: ");
        if (end != std::string::npos && length != std::string::npos && length < end)
          wanted = end + 4 + std::strtoul(answer.c_str() + length + 16, nullptr, 10);
      }
      if (answer.size() >= wanted) break;
    }
  }
  ::close(s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: request_floor HUB_URL BRIDGE_PORT SECONDS\n");
    return 2;
  }
  const std::string url = argv[1];
  const auto colon = url.rfind(':');
  const auto hub_port = static_cast<std::uint16_t>(std::atoi(url.c_str() + colon + 1));
  const auto bridge_port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  const double run = std::atof(argv[3]);
  const char* paths[] = {"/api/pairing",       "/api/sessions",  "/api/trusted",
                         "/api/notifications", "/api/clipboard", "/api/files"};

  const double start = seconds(CLOCK_MONOTONIC);
  const double cpu_start = seconds(CLOCK_PROCESS_CPUTIME_ID);
  double next_hub = start;
  double next_bridge = start;
  int requests = 0;
  for (;;) {
    const double next = next_hub < next_bridge ? next_hub : next_bridge;
    if (next - start >= run) break;
    timespec until{static_cast<time_t>(next), static_cast<long>((next - static_cast<double>(static_cast<time_t>(next))) * 1e9)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    if (next == next_hub) {
      for (const char* path : paths) get(hub_port, path);
      requests += 6;
      next_hub += 2.0;
    } else {
      get(bridge_port, "/admin/status");
      ++requests;
      next_bridge += 5.0;
    }
  }
  const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
  std::printf("%.3f %d\n", 100.0 * cpu / run, requests);
  return 0;
}
