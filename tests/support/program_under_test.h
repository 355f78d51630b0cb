#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_process.h"
#include "support/xvfb_display.h"

namespace kw::test {

// The built kestorwillow program.
std::string program_path();

// The program on a private display with its own HOME and configuration
// directory, and the environment changes given on top.
class RunningWindow {
 public:
  RunningWindow(const XvfbDisplay& display,
                std::vector<std::pair<std::string, std::optional<std::string>>> env = {});
  TestProcess& process() { return *process_; }
  const std::string& home() const { return home_.path(); }
  std::string stderr_text() const { return read_file(home_.path() + "/stderr"); }

 private:
  TempDir home_;
  std::unique_ptr<TestProcess> process_;
};

}  // namespace kw::test
