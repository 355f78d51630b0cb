// The strict sessions reader against nlohmann's DOM parse of the same ~10 MB body.

#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "hub/hub_readers.h"
#include "json/json_document_reader.h"

namespace {

// A sessions answer of about 10 MB: objects and array forms, files with and
// without paths, escapes, non-ASCII names and an unknown key per session.
const std::string& sessions_body() {
  static const std::string body = [] {
    std::string s = "[";
    for (int i = 0; s.size() < 10 * 1000 * 1000; ++i) {
      if (i > 0) s += ",\n";
      const std::string id = std::to_string(i);
      if (i % 4 == 3) {
        s += "[\"sess-" + id + "\",\"Pixel " + id + "\",[[\"IMG_" + id +
             ".jpg\",2048576,null],[\"notes.txt\",512]]," + std::to_string(i * 97) + "]";
        continue;
      }
      s += "{\"sessionId\":\"7f3c9a2e-" + id + "-4b1d-9e8f-0a1b2c3d4e5f\",\"sender\":\"Ana\\u2019s Phone " + id +
           "\",\"createdAt\":{\"ms\":1700000000000,\"tz\":[\"UTC\",0]},\"files\":[";
      for (int f = 0; f < 4; ++f) {
        if (f > 0) s += ",";
        s += "{\"name\":\"Фото_" + id + "_" + std::to_string(f) + ".heic\",\"size\":" +
             std::to_string(1000 + i * 13 + f) + ",\"path\":\"/storage/emulated/0/DCIM/Camera/\\\"" +
             id + "\\\"/" + std::to_string(f) + "\"}";
      }
      s += "],\"totalSize\":" + std::to_string(i * 4123) + "}";
    }
    s += "]\n";
    return s;
  }();
  return body;
}

// Runs `read` on the body each iteration and reports bytes per second.
template <typename Read>
void read_sessions_body(benchmark::State& state, Read read) {
  const std::string& body = sessions_body();
  for (auto _ : state) {
    auto result = read(body);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}

void BM_ReadSessionList(benchmark::State& state) {
  if (!kw::read_session_list(sessions_body()).value) state.SkipWithError("body refused");
  read_sessions_body(state, [](const std::string& b) { return kw::read_session_list(b); });
}
BENCHMARK(BM_ReadSessionList)->Unit(benchmark::kMillisecond);

void BM_NlohmannDomParse(benchmark::State& state) {
  read_sessions_body(state, [](const std::string& b) { return nlohmann::json::parse(b); });
}
BENCHMARK(BM_NlohmannDomParse)->Unit(benchmark::kMillisecond);

// The document reader the bridge status uses, on the same bytes.
void BM_ReadJsonValue(benchmark::State& state) {
  read_sessions_body(state, [](const std::string& b) { return kw::read_json_value(b, 128); });
}
BENCHMARK(BM_ReadJsonValue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
