#pragma once

#include <functional>

namespace kw {

// Starts `body` on a new detached thread with default settings. If the thread
// cannot be started, writes "failed to spawn thread: <system error>" to
// standard error and aborts: the program cannot work without its threads.
void spawn_detached(std::function<void()> body);

}  // namespace kw
