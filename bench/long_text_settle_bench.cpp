// Frames and CPU time until the window settles after a scroll through a
// 1 MiB notification text of Chinese words (the CJK fallback's glyphs baked
// on demand), without a display: each scroll brings lines with characters
// not drawn before. A frame that still lacks glyphs is drawn again at once
// and not shown; the window has settled when no glyph waits and none asks
// for another frame. Then the cost of a settled frame, as the idle window
// draws one at each poll.
//
//   long_text_settle_bench [scrolls [characters]]   (default 8 scrolls, 20,000 characters)
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "app/platform/fonts/cjk_font.h"
#include "app/platform/fonts/glyph_cache.h"
#include "bench_snapshot.h"
#include "support/headless_ui.h"

namespace {

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Settling {
  int frames = 0;    // after the scroll's own frame, until settled
  int unshown = 0;   // of them, frames drawn again at once
  double cpu_ms = 0;
  double wall_ms = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int scrolls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  const unsigned characters = argc > 2 ? static_cast<unsigned>(std::max(1, std::atoi(argv[2]))) : 20000u;
  kw::test::HeadlessUi ui;
  ui.fonts().set_bake_budget(kw::GlyphCache::kBakeBudget);  // as the window bakes, not as the tests do
  if (!kw::install_fonts(ui.fonts(), kw::kCjkFontPaths)) {
    std::fprintf(stderr, "no NotoSansCJK-Regular.ttc: install fonts-noto-cjk\n");
    return 1;
  }
  kw::DesktopApp app;
  app.hub_cell->replace(kw::bench::long_chinese_snapshot(characters));
  const auto body = [&] { kw::desktop_app_update(app, ui.gui()); };
  const auto quiet = [&] { return !ui.fonts().needs_rebuild() && !ui.fonts().wants_retry(); };
  const auto settle = [&](int limit) {
    Settling s;
    const double cpu0 = thread_cpu_ms();
    const auto wall0 = std::chrono::steady_clock::now();
    while (!quiet() && s.frames < limit) {
      s.unshown += ui.fonts().needs_rebuild();
      ui.frame(body);
      ++s.frames;
    }
    s.cpu_ms = thread_cpu_ms() - cpu0;
    s.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    return s;
  };

  const ImVec2 middle(440.0f, 480.0f);
  ui.set_mouse(middle, false);
  ui.frame(body);
  const Settling start = settle(2000);
  std::printf("start: %d frames, %.0f ms CPU\n", start.frames, start.cpu_ms);

  std::vector<Settling> runs;
  for (int i = 0; i < scrolls; ++i) {
    // About a screen and a half down, into lines not drawn before.
    ImGui::GetIO().MouseWheel = -24.0f;
    ui.frame(body);
    ImGui::GetIO().MouseWheel = 0.0f;
    runs.push_back(settle(2000));
  }
  std::printf("%-7s %7s %8s %8s %8s\n", "scroll", "frames", "unshown", "CPU ms", "wall ms");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::printf("%-7zu %7d %8d %8.1f %8.1f\n", i + 1, runs[i].frames, runs[i].unshown, runs[i].cpu_ms, runs[i].wall_ms);
  }
  std::sort(runs.begin(), runs.end(), [](const Settling& a, const Settling& b) { return a.frames < b.frames; });
  const Settling& median = runs[runs.size() / 2];
  std::printf("median: %d frames (%d unshown), %.1f ms CPU; most: %d frames\n", median.frames, median.unshown,
              median.cpu_ms, runs.back().frames);

  // Settled: frames as the idle window draws them (one per poll).
  const int frames = 20;
  const std::uint64_t generation = ui.fonts().glyph_generation();
  const std::uint64_t made = ui.gui().text_layouts.layouts_made();
  int asking = 0;
  const double cpu0 = thread_cpu_ms();
  for (int i = 0; i < frames; ++i) {
    ui.frame(body);
    asking += !quiet();
  }
  const double per_frame = (thread_cpu_ms() - cpu0) / frames;
  std::printf("settled: %.2f ms CPU a frame, %d of %d frames ask for another, %llu bakes, %llu layouts\n", per_frame,
              asking, frames, static_cast<unsigned long long>(ui.fonts().glyph_generation() - generation),
              static_cast<unsigned long long>(ui.gui().text_layouts.layouts_made() - made));
  // The idle window draws a frame at each poll, every 2 s: 2.5 frames in 5 s.
  std::printf("settled, a poll every 2 s: %.3f %% of a core\n", per_frame * 2.5 / 5000.0 * 100.0);
  return 0;
}
