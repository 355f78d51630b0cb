#pragma once

// Reads the toast banner of a screenshot of the real window: the banner's
// text is compared, pixel by pixel, with each candidate text as the window's
// own fonts draw it.

#include <optional>
#include <string>
#include <vector>

#include "support/xvfb_display.h"

namespace kw::test {

// Every fixed toast text of the window.
std::vector<std::string> toast_texts();

// The candidate that the toast banner under the header shows, when one
// matches its pixels closely and better than every other; nothing when no
// banner shows or no candidate matches.
std::optional<std::string> read_toast(const Screenshot& shot, const WindowGeometry& g,
                                      const std::vector<std::string>& candidates = toast_texts());

// The part of the screen that read_toast looks at: a screenshot of only this
// part reads the same, and is taken faster.
WindowGeometry toast_band(const WindowGeometry& g);

}  // namespace kw::test
