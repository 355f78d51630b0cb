#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/x_selection.h"
#include "support/xvfb_display.h"

namespace kw {

// A private X server for each test of the clipboard layer.
class XDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display_.ok()) << "Xvfb did not start"; }

  // Whether a program owns the CLIPBOARD selection now.
  bool owned() { return test::paste(display_, "clipboard", "TARGETS").status == 0; }

  // Waits until `holds` is true or the time is up; whether it held.
  template <typename Holds>
  static bool eventually(Holds holds, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (!holds()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  test::XvfbDisplay display_;
};

}  // namespace kw
