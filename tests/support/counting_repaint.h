/*
 * A RepaintHandle that counts repaint requests and records each requested delay; the state is held
 * through a shared_ptr, so the test reads the same counts that every handle updates.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "common/repaint.h"

namespace kw::test {

// A repaint handle that counts requests and remembers their delays.
struct CountingRepaint {
  struct State {
    std::atomic<int> count{0};
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> delays;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  RepaintHandle handle() const {
    auto s = state;
    return RepaintHandle([s](std::chrono::milliseconds d) {
      {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->delays.push_back(d);
      }
      // The count rises only after the delay is stored, so once count() reads n, delays holds n
      // entries.
      s->count++;
    });
  }
  int count() const { return state->count.load(); }
};

}  // namespace kw::test
