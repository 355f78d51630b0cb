// One hub poll (six GETs, each on a fresh connection) against a loopback hub.
#include <benchmark/benchmark.h>

#include <string>

#include "hub/hub_fetch.h"
#include "support/loopback_http_server.h"

namespace {

// Serves the usual small hub, with `clipboard_text` as the clipboard entry.
// With `keep`, the polls keep their last answers, as the poll loop does.
void fetch_hub(benchmark::State& state, const std::string& clipboard_text, bool keep = false) {
  kw::test::LoopbackHttpServer server;
  server.on("/api/pairing", kw::test::Reply::json(
                                200, R"({"name":"Desk","platform":"linux","pairCode":"123456","pairUrl":"kw://p"})"));
  server.on("/api/sessions", kw::test::Reply::json(200, R"([["s1","Phone",[["a.txt",3]],3]])"));
  server.on("/api/clipboard",
            kw::test::Reply::json(200, R"({"text":")" + clipboard_text + R"(","source":"Phone","updatedAt":1})"));
  server.otherwise(kw::test::Reply::json(200, "[]"));
  kw::HubReadMemo memo;
  for (auto _ : state) {
    kw::HubSnapshot s = keep ? *kw::fetch_hub_snapshot(server.base_url(), memo)
                             : kw::fetch_hub_snapshot(server.base_url());
    if (!s.pairing || s.clipboard.text.size() != clipboard_text.size()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(s);
  }
}

void BM_FetchHubSnapshot(benchmark::State& state) { fetch_hub(state, "hi"); }
BENCHMARK(BM_FetchHubSnapshot)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same poll with 1 MiB of clipboard text: what an idle window pays every 2 s.
void BM_FetchHubSnapshotLongText(benchmark::State& state) { fetch_hub(state, std::string(1 << 20, 'x')); }
BENCHMARK(BM_FetchHubSnapshotLongText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The poll loop's path: the same 1 MiB answer poll after poll.
void BM_PollHubLongTextUnchanged(benchmark::State& state) { fetch_hub(state, std::string(1 << 20, 'x'), true); }
BENCHMARK(BM_PollHubLongTextUnchanged)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
