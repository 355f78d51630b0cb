#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_process.h"

namespace kw::test {

// A private X server (Xvfb, Mesa's software OpenGL) on a free display
// number, 1280 x 1024 x 24, stopped when the object goes.
class XvfbDisplay {
 public:
  XvfbDisplay();
  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"
  // The environment change that points a program at this display.
  std::pair<std::string, std::optional<std::string>> env() const { return {"DISPLAY", name_}; }

 private:
  std::unique_ptr<TestProcess> server_;
  std::string name_;
};

// Pixels of a screenshot, 8-bit RGB.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  bool ok() const { return width > 0; }
  const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
  bool is(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    const std::uint8_t* p = at(x, y);
    return p[0] == r && p[1] == g && p[2] == b;
  }
  // How many pixels of the rectangle have this colour, each channel within
  // `tolerance` of it.
  int count(int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
            int tolerance = 0) const;
};

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// X11 tools against one display.
class X11Tools {
 public:
  explicit X11Tools(const XvfbDisplay& display) : display_(display.name()) {}

  // The first window whose class matches, once it is mapped.
  std::optional<std::string> wait_for_window(const std::string& window_class,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::optional<WindowGeometry> geometry(const std::string& window);
  // One property as xprop prints it ("WM_CLASS(STRING) = ..."), in the
  // given xprop format when there is one (for example "32c").
  std::string property(const std::string& window, const std::string& name, const std::string& format = "");
  Screenshot screenshot();
  // Only `part` of the screen read; the rest black. Faster by as much.
  Screenshot screenshot(const WindowGeometry& part);
  // Screenshots until `ready` holds for one (or the time is up); the last one.
  template <typename Ready>
  Screenshot screenshot_until(Ready ready, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void click(int x, int y);
  void move_mouse(int x, int y);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> env() const { return {{"DISPLAY", display_}}; }
  std::string display_;
};

template <typename Ready>
Screenshot X11Tools::screenshot_until(Ready ready, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  Screenshot shot;
  do {
    shot = screenshot();
    if (shot.ok() && ready(shot)) break;
  } while (std::chrono::steady_clock::now() < until);
  return shot;
}

}  // namespace kw::test
