#include "support/window_on_hub.h"

namespace kw::test {

WindowGeometry WindowOnHub::open(const LoopbackHttpServer& hub) {
  window_ = std::make_unique<RunningWindow>(
      display_, std::vector<std::pair<std::string, std::optional<std::string>>>{{"KESTORWILLOW_URL", hub.base_url()}});
  auto id = tools_.wait_for_window("kestorwillow");
  EXPECT_TRUE(id) << window_->stderr_text();
  if (!id) return {};
  return tools_.geometry(*id).value_or(WindowGeometry{});
}

}  // namespace kw::test
