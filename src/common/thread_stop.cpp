/*
 * A stop request is a nonblocking eventfd that a polling thread watches beside its other
 * descriptors. Completion is a separate flag guarded by a mutex and a condition variable, so
 * requesting the stop and awaiting the end are independent steps.
 */
#include "common/thread_stop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace kw {

ThreadStop::ThreadStop() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ThreadStop::~ThreadStop() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

void ThreadStop::stop() {
  std::uint64_t one = 1;
  if (write(wake_fd_, &one, sizeof one) < 0) {
    // Only a counter at its maximum refuses, and that already wakes.
  }
}

bool ThreadStop::stop_requested() const {
  pollfd p{wake_fd_, POLLIN, 0};
  // The zero timeout makes this a check that never blocks.
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

void ThreadStop::mark_finished() {
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  finished_cv_.notify_all();
}

bool ThreadStop::finished() {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

void ThreadStop::wait_finished() {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_cv_.wait(lock, [&] { return finished_; });
}

}  // namespace kw
