#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace kw {

// A value shared between one writer thread and the window. The writer replaces
// the whole value under the lock, so a reader always sees one complete value;
// readers copy what they need under the lock and let go before taking another.
// Each value is immutable once stored, so a reader may also share it instead
// of copying it.
template <typename T>
class SharedCell {
 public:
  using Shared = std::shared_ptr<const T>;

  explicit SharedCell(T initial) : value_(std::make_shared<const T>(std::move(initial))) {}

  SharedCell(const SharedCell&) = delete;
  SharedCell& operator=(const SharedCell&) = delete;

  // Moves `next` in and lets go of the old value, both under the lock.
  void replace(T next) { replace_shared(std::make_shared<const T>(std::move(next))); }

  // Stores a value the writer shares; it may be the one the cell holds, which
  // counts as a new value all the same.
  void replace_shared(Shared next) {
    std::lock_guard<std::mutex> lock(mutex_);
    Shared old = std::exchange(value_, std::move(next));
    ++version_;
    (void)old;  // let go of here, still under the lock
  }

  T copy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return *value_;
  }

  // Takes a share of the value when it was replaced since the `version` that
  // `into` holds, and updates `version` (both under the lock); a first call,
  // with version 0, always takes one. For a reader that keeps its value from
  // call to call rather than copy an unchanged one again.
  void refresh(Shared& into, std::uint64_t& version) const {
    Shared old;
    std::lock_guard<std::mutex> lock(mutex_);
    if (version == version_) return;
    old = std::exchange(into, value_);
    version = version_;
  }  // the reader's old value is let go of after the lock

  // Runs `fn(const T&)` under the lock and returns its result; for readers
  // that need only part of the value.
  template <typename Fn>
  auto read(Fn&& fn) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::forward<Fn>(fn)(static_cast<const T&>(*value_));
  }

 private:
  mutable std::mutex mutex_;
  Shared value_;
  std::uint64_t version_ = 1;  // counts the values held
};

template <typename T>
using SharedCellPtr = std::shared_ptr<SharedCell<T>>;

template <typename T>
SharedCellPtr<T> make_shared_cell(T initial) {
  return std::make_shared<SharedCell<T>>(std::move(initial));
}

}  // namespace kw
