#include "support/window_on_hub.h"

#include <thread>

namespace kw::test {

WindowGeometry WindowOnHub::open(const LoopbackHttpServer& hub) {
  window_ = std::make_unique<RunningWindow>(
      display_, std::vector<std::pair<std::string, std::optional<std::string>>>{{"KESTORWILLOW_URL", hub.base_url()}});
  // The last program's window may still be listed for a moment after it
  // ended (the server has not yet seen it go): its geometry then fails, and
  // the search is made again. A sanitizer build on a busy machine maps its
  // window late: the bound is generous, and met at once when all is well.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::optional<std::string> id;
  while (std::chrono::steady_clock::now() < until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    id = tools_.wait_for_window("kestorwillow", left);
    if (!id) break;
    if (std::optional<WindowGeometry> g = tools_.geometry(*id)) return *g;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << (id ? "the window has no geometry: " : "no window: ") << window_->stderr_text();
  return {};
}

}  // namespace kw::test
