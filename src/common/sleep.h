#pragma once

#include <chrono>

namespace kw {

// Sleeps for `d` on the monotonic clock; an interrupted sleep goes on for the
// time that is left.
void sleep_monotonic(std::chrono::nanoseconds d);

}  // namespace kw
