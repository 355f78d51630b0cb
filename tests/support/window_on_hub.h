#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/loopback_http_server.h"
#include "support/program_under_test.h"
#include "support/xvfb_display.h"

namespace kw::test {

// A test of the real program on a private X display, started on a loopback hub.
class WindowOnHub : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display_.ok()) << "Xvfb did not start"; }

  // Starts the program on `hub` and waits for its window; its geometry
  // (all zero when it did not show).
  WindowGeometry open(const LoopbackHttpServer& hub);

  XvfbDisplay display_;
  X11Tools tools_{display_};
  std::unique_ptr<RunningWindow> window_;
};

}  // namespace kw::test
