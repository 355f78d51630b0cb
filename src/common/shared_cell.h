#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace kw {

// A value shared between one writer thread and the window. The writer replaces
// the whole value under the lock, so a reader always sees one complete value;
// readers copy what they need under the lock and let go before taking another.
template <typename T>
class SharedCell {
 public:
  explicit SharedCell(T initial) : value_(std::move(initial)) {}

  SharedCell(const SharedCell&) = delete;
  SharedCell& operator=(const SharedCell&) = delete;

  // Moves `next` in and drops the old value, both under the lock.
  void replace(T next) {
    std::lock_guard<std::mutex> lock(mutex_);
    T old = std::exchange(value_, std::move(next));
    ++version_;
    (void)old;  // destroyed here, still under the lock
  }

  T copy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }

  // Copies the value into `into` when it was replaced since the `version`
  // that `into` holds, and updates `version` (both under the lock); a first
  // call, with version 0, always copies. For a reader that keeps its copy
  // from call to call rather than copy an unchanged value again.
  void refresh(T& into, std::uint64_t& version) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (version == version_) return;
    into = value_;
    version = version_;
  }

  // Runs `fn(const T&)` under the lock and returns its result; for readers
  // that need only part of the value.
  template <typename Fn>
  auto read(Fn&& fn) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::forward<Fn>(fn)(static_cast<const T&>(value_));
  }

 private:
  mutable std::mutex mutex_;
  T value_;
  std::uint64_t version_ = 1;  // counts the values held
};

template <typename T>
using SharedCellPtr = std::shared_ptr<SharedCell<T>>;

template <typename T>
SharedCellPtr<T> make_shared_cell(T initial) {
  return std::make_shared<SharedCell<T>>(std::move(initial));
}

}  // namespace kw
