#pragma once

#include <condition_variable>
#include <mutex>

namespace kw {

// How a thread that waits in poll() is told to end, and how its end is
// awaited: it polls `wake_fd` too, and marks itself finished when done.
class ThreadStop {
 public:
  ThreadStop();
  ~ThreadStop();
  ThreadStop(const ThreadStop&) = delete;
  ThreadStop& operator=(const ThreadStop&) = delete;

  // -1 when none could be made: such a thread cannot be stopped.
  int wake_fd() const { return wake_fd_; }
  void stop();
  bool stop_requested() const;
  void mark_finished();
  bool finished();
  void wait_finished();

 private:
  int wake_fd_;
  std::mutex mutex_;
  std::condition_variable finished_cv_;
  bool finished_ = false;
};

}  // namespace kw
