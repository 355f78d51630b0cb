// One hub poll (six GETs, each on a fresh connection) against a loopback hub.
#include <benchmark/benchmark.h>

#include "hub/hub_fetch.h"
#include "support/loopback_http_server.h"

namespace {

void BM_FetchHubSnapshot(benchmark::State& state) {
  kw::test::LoopbackHttpServer server;
  server.on("/api/pairing", kw::test::Reply::json(
                                200, R"({"name":"Desk","platform":"linux","pairCode":"123456","pairUrl":"kw://p"})"));
  server.on("/api/sessions", kw::test::Reply::json(200, R"([["s1","Phone",[["a.txt",3]],3]])"));
  server.on("/api/clipboard", kw::test::Reply::json(200, R"({"text":"hi","source":"Phone","updatedAt":1})"));
  server.otherwise(kw::test::Reply::json(200, "[]"));
  for (auto _ : state) {
    kw::HubSnapshot s = kw::fetch_hub_snapshot(server.base_url());
    if (!s.pairing) state.SkipWithError("pairing read failed");
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FetchHubSnapshot)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
