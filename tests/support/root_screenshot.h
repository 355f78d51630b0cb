#pragma once

#include <optional>
#include <string>

#include "support/xvfb_display.h"

namespace kw::test {

// The root window's pixels on `display`, read over a connection of our own
// (no screenshot program to start: on a busy machine that took seconds).
// Not ok() when the server cannot be reached or its screen is not 24-bit
// true colour. With `part`, only that rectangle is read (the rest of the
// screen's pixels are black): under a sanitizer on a busy machine, reading
// the whole screen took seconds.
Screenshot read_root_window(const std::string& display, std::optional<WindowGeometry> part = std::nullopt);

}  // namespace kw::test
