#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "common/shared_cell.h"

namespace kw::test {

// Copies a cell as fast as it can, as the window would, on its own thread,
// and counts the copies that are none of the values a writer may store.
template <typename T>
class CellWatcher {
 public:
  CellWatcher(SharedCellPtr<T> cell, std::vector<T> allowed)
      : cell_(std::move(cell)), allowed_(std::move(allowed)), thread_([this] { run(); }) {}
  ~CellWatcher() { stop(); }
  CellWatcher(const CellWatcher&) = delete;
  CellWatcher& operator=(const CellWatcher&) = delete;

  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int copies() const { return copies_; }
  int strangers() const { return strangers_; }

 private:
  void run() {
    while (!stop_) {
      const T seen = cell_->copy();
      bool known = false;
      for (const T& a : allowed_) known = known || seen == a;
      if (!known) ++strangers_;
      ++copies_;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  SharedCellPtr<T> cell_;
  std::vector<T> allowed_;
  std::atomic<bool> stop_{false};
  std::atomic<int> copies_{0};
  std::atomic<int> strangers_{0};
  std::thread thread_;
};

// Checks `pred` every 10 ms until it holds (true) or `timeout` has passed.
template <typename Pred>
bool wait_until(Pred pred, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kw::test
