// A loopback hub for window_bench.sh: serves a small hub (or, with "large",
// the large snapshot) and prints its base URL, until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench_snapshot.h"
#include "support/loopback_http_server.h"

int main(int argc, char** argv) {
  bool large = argc > 1 && std::strcmp(argv[1], "large") == 0;
  kw::HubSnapshot snapshot;
  if (large) {
    snapshot = kw::bench::large_snapshot();
  } else {
    snapshot.pairing = kw::Pairing{"Bench desk", "linux", "482913", "kestorwillow://pair?code=482913", "/tmp"};
  }
  kw::bench::HubBodies bodies = kw::bench::hub_bodies(snapshot);
  using kw::test::Reply;
  kw::test::LoopbackHttpServer hub;
  hub.on("/api/pairing", Reply::json(200, bodies.pairing));
  hub.on("/api/sessions", Reply::json(200, bodies.sessions));
  hub.on("/api/trusted", Reply::json(200, bodies.trusted));
  hub.on("/api/notifications", Reply::json(200, bodies.notifications));
  hub.on("/api/clipboard", Reply::json(200, bodies.clipboard));
  hub.on("/api/files", Reply::json(200, bodies.files));
  std::printf("%s\n", hub.base_url().c_str());
  std::fflush(stdout);
  for (;;) pause();
}
