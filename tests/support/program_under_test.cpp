/*
 * Starts the built program as a child process on a given X display, with its HOME, configuration
 * directory and output files inside a temporary directory that the RunningWindow owns.
 */
#include "support/program_under_test.h"

namespace kw::test {

std::string program_path() { return std::string(KW_BINARY_DIR) + "/src/kestorwillow"; }

RunningWindow::RunningWindow(const XvfbDisplay& display,
                             std::vector<std::pair<std::string, std::optional<std::string>>> env) {
  ProcessSpec spec;
  spec.argv = {program_path()};
  spec.env = {display.env(),
              {"WAYLAND_DISPLAY", std::nullopt},
              {"HOME", home_.path()},
              {"XDG_CONFIG_HOME", home_.path() + "/config"},
              // A bridge port nothing answers on, unless the test says otherwise.
              {"KESTORWILLOW_LS_PORT", "1"}};
  // The test's own changes are appended after these defaults.
  for (auto& change : env) spec.env.push_back(std::move(change));
  spec.stdout_path = home_.path() + "/stdout";
  spec.stderr_path = home_.path() + "/stderr";
  // process_ is declared after home_, so it is destroyed first, before the directory it writes
  // into.
  process_ = std::make_unique<TestProcess>(spec);
}

}  // namespace kw::test
