/*
 * Starts a private Xvfb server and learns its display number, then implements the screenshot pixel
 * count and the X11Tools helpers, each of which runs xdotool or xprop with DISPLAY set to that
 * display. The constructor gives Xvfb a pipe's write end and reads the number the server writes
 * there once it is ready. The name is set only when a number arrives, so ok() stays false if the
 * pipe fails or the server reports nothing within 20 seconds.
 */
#include "support/xvfb_display.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/root_screenshot.h"

namespace kw::test {

XvfbDisplay::XvfbDisplay() {
  int fds[2];
  // If the pipe cannot be made, no server is started and the display stays not ok.
  if (pipe(fds) != 0) return;
  ProcessSpec spec;
  // -displayfd: Xvfb picks a free display and writes its number when ready.
  spec.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"};
  spec.pass_fd = fds[1];
  server_ = std::make_unique<TestProcess>(spec);
  // Closing our copy of the write end lets read return 0 when the server exits without writing, so
  // the loop ends at once instead of waiting out the deadline.
  close(fds[1]);
  std::string number;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fds[0], POLLIN, 0};
    // Polling in 100 ms steps keeps the 20-second deadline checked; a timeout or poll error just
    // loops.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[32];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
    // Reading stops at the first newline; for example "1\n" is trimmed below to give the name
    // ":1".
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (!number.empty()) name_ = ":" + number;
}

int Screenshot::count(int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                      int tolerance) const {
  int n = 0;
  // The rectangle is clamped to the image, and x1 and y1 are exclusive; x0 = -5 and x1 = 10 on a
  // width of 8 cover x 0 to 7.
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
      const std::uint8_t* p = at(x, y);
      bool near = std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
                  std::abs(p[2] - b) <= tolerance;
      n += near ? 1 : 0;
    }
  }
  return n;
}

std::optional<std::string> X11Tools::wait_for_window(const std::string& window_class,
                                                     std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    ToolResult r = run_tool({"xdotool", "search", "--onlyvisible", "--class", window_class}, env(),
                            std::chrono::seconds(5));
    std::istringstream lines(r.out);
    std::string id;
    // Only the first listed id is taken; a failed search or empty output retries after 100 ms
    // until the timeout.
    if (r.status == 0 && std::getline(lines, id) && !id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

std::optional<WindowGeometry> X11Tools::geometry(const std::string& window) {
  ToolResult r = run_tool({"xdotool", "getwindowgeometry", "--shell", window}, env());
  if (r.status != 0) return std::nullopt;
  WindowGeometry g;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    // atoi gives 0 for a non-numeric value; unknown keys are skipped, and a missing field stays 0.
    int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

std::string X11Tools::property(const std::string& window, const std::string& name, const std::string& format) {
  if (format.empty()) return run_tool({"xprop", "-id", window, name}, env()).out;
  return run_tool({"xprop", "-id", window, "-f", name, format, name}, env()).out;
}

Screenshot X11Tools::screenshot() { return read_root_window(display_); }

Screenshot X11Tools::screenshot(const WindowGeometry& part) { return read_root_window(display_, part); }

void X11Tools::click(int x, int y) {
  run_tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}, env());
}

void X11Tools::move_mouse(int x, int y) {
  run_tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, env());
}

}  // namespace kw::test
