// CPU time of one whole frame (update, layout, ImGui's draw lists) with a
// large hub snapshot, without a display: what the window spends per frame
// before OpenGL draws it.
#include <benchmark/benchmark.h>

#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "app/platform/fonts/cjk_font.h"
#include "bench_snapshot.h"
#include "support/headless_ui.h"

namespace {

void BM_FrameWithLargeSnapshot(benchmark::State& state) {
  kw::test::HeadlessUi ui;
  kw::DesktopApp app;
  app.hub_cell->replace(kw::bench::large_snapshot());
  std::vector<kw::DiscoveredPeer> peers;
  for (int i = 0; i < 5; ++i) {
    peers.push_back(kw::DiscoveredPeer{"phone" + std::to_string(i) + "._kestorwillow._tcp.local.",
                                       "Phone " + std::to_string(i), "android", "p" + std::to_string(i),
                                       "127.0.0.1", 5134});
  }
  app.peer_cell->replace(peers);
  const auto frame = [&] { kw::desktop_app_update(app, ui.gui()); };
  ui.settle(frame);
  for (auto _ : state) ui.frame(frame);
}
BENCHMARK(BM_FrameWithLargeSnapshot)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same hub with names and texts in Chinese, in view through the CJK
// fallback: short labels with characters beyond ASCII cost more per frame.
void BM_FrameWithCjkNames(benchmark::State& state) {
  kw::test::HeadlessUi ui;
  if (!kw::install_fonts(ui.fonts(), kw::kCjkFontPaths)) {
    state.SkipWithError("no NotoSansCJK-Regular.ttc: install fonts-noto-cjk");
    return;
  }
  kw::DesktopApp app;
  app.hub_cell->replace(kw::bench::cjk_names_snapshot());
  const auto frame = [&] { kw::desktop_app_update(app, ui.gui()); };
  for (int i = 0; i < 20 && (ui.fonts().needs_rebuild() || i == 0); ++i) ui.settle(frame);
  for (auto _ : state) ui.frame(frame);
}
BENCHMARK(BM_FrameWithCjkNames)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_FrameWithEmptySnapshot(benchmark::State& state) {
  kw::test::HeadlessUi ui;
  kw::DesktopApp app;
  const auto frame = [&] { kw::desktop_app_update(app, ui.gui()); };
  ui.settle(frame);
  for (auto _ : state) ui.frame(frame);
}
BENCHMARK(BM_FrameWithEmptySnapshot)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
