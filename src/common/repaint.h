#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace kw {

// What a worker is given to wake the window: a thread-safe request to draw a
// frame now or within a delay. The window supplies the real one; tests pass
// one that counts.
class RepaintHandle {
 public:
  using Request = std::function<void(std::chrono::milliseconds within)>;

  RepaintHandle() = default;
  explicit RepaintHandle(Request request)
      : request_(std::make_shared<Request>(std::move(request))) {}

  void request_repaint() const { request_repaint_within(std::chrono::milliseconds(0)); }
  void request_repaint_within(std::chrono::milliseconds within) const {
    if (request_ && *request_) (*request_)(within);
  }

 private:
  std::shared_ptr<const Request> request_;
};

}  // namespace kw
