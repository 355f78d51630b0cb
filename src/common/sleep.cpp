#include "common/sleep.h"

#include <cerrno>
#include <ctime>

namespace kw {

void sleep_monotonic(std::chrono::nanoseconds d) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long total = static_cast<long long>(now.tv_nsec) + d.count();
  timespec until{now.tv_sec + static_cast<time_t>(total / 1000000000LL),
                 static_cast<long>(total % 1000000000LL)};
  // An absolute deadline makes a restart after a signal sleep only what is left.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace kw
