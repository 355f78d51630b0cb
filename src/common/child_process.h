#pragma once

// The one place that starts child programs. Programs get an argument vector,
// never a shell. A program text without "/" is looked up in the directories
// of PATH; a text with "/" is run as that path (relative to the working
// directory when it does not start with "/"). The child inherits the
// environment (less SDL_VIDEO_X11_WMCLASS and SDL_VIDEO_WAYLAND_WMCLASS, which
// name the window) and the working directory, reads standard input from
// /dev/null, and gets no file descriptor of ours beyond 0, 1 and 2.
// Every function here may be called from many threads at once.

#include <cstddef>
#include <string>
#include <vector>

namespace kw {

// The most bytes of one stream a caller is handed; the rest is read and
// thrown away, so the child never blocks on a full pipe.
inline constexpr std::size_t kMaxKeptChildOutput = std::size_t{1} << 20;

// What happens to one of the child's output streams.
enum class ChildStream {
  Inherit,  // the child writes to our own stream
  Drain,    // read through a pipe until it closes, then thrown away
  Keep,     // read through a pipe until it closes, handed to the caller
            // (its first kMaxKeptChildOutput bytes)
};

struct ChildCommand {
  std::string program;
  std::vector<std::string> args;  // argv[1..]; argv[0] is `program`
  ChildStream out = ChildStream::Inherit;
  ChildStream err = ChildStream::Inherit;
};

enum class ChildEnd {
  NotStarted,  // not found, not executable, or could not be set up
  Exited,      // ended normally; `value` is the exit status
  Signalled,   // ended by a signal; `value` is the signal number
  Lost,        // started, but its end could not be learned (waitpid failed)
};

struct ChildResult {
  ChildEnd end = ChildEnd::NotStarted;
  // NotStarted: the errno of the failed start; Exited: the exit status;
  // Signalled: the signal number; Lost: the errno of waitpid.
  int value = 0;
  std::string out;  // standard output, when ChildStream::Keep
  std::string err;  // standard error, when ChildStream::Keep
  bool cut = false;  // a kept stream went on past kMaxKeptChildOutput

  bool exited_with_zero() const { return end == ChildEnd::Exited && value == 0; }
};

// Starts the program, reads its captured streams side by side until both have
// closed (so it never blocks on a full pipe), then waits for it to exit.
// There is no time limit. An argument holding a NUL byte cannot be passed
// unchanged, so such a command is not started (EINVAL).
ChildResult run_child(const ChildCommand& command);

// Starts the program with our own standard output and error and returns at
// once; true when it was started. A detached thread waits for its exit, so it
// leaves no zombie behind; its outcome is never read.
bool start_child_without_waiting(const std::string& program, const std::vector<std::string>& args);

}  // namespace kw
