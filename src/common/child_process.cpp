#include "common/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "common/spawn_thread.h"

extern char** environ;

namespace kw {
namespace {

// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A pipe whose ends are close-on-exec and never 0, 1 or 2, so no other
// thread's child inherits them and our own dup2 onto 1 and 2 cannot clobber
// one end with the other.
int make_pipe(Fd& read_end, Fd& write_end) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
  read_end.reset(ends[0]);
  write_end.reset(ends[1]);
  for (Fd* end : {&read_end, &write_end}) {
    if (end->get() > 2) continue;
    int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return errno;
    end->reset(moved);
  }
  return 0;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    if (ok_ && posix_spawnattr_init(&attr_) != 0) {
      posix_spawn_file_actions_destroy(&actions_);
      ok_ = false;
    }
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (!ok_) return;
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attr() { return &attr_; }

 private:
  bool ok_ = false;
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The window names itself to SDL through these; a child that uses SDL (or
// reads them) would take the window's class and app id.
constexpr std::array<std::string_view, 2> kWindowOnlyVariables = {"SDL_VIDEO_X11_WMCLASS",
                                                                  "SDL_VIDEO_WAYLAND_WMCLASS"};

bool window_only(std::string_view entry) {
  for (std::string_view name : kWindowOnlyVariables) {
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') return true;
  }
  return false;
}

// Our environment without the window-only variables, for the child.
std::vector<char*> child_environment() {
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!window_only(*entry)) env.push_back(*entry);
  }
  env.push_back(nullptr);
  return env;
}

// Starts the program; `out_fd` / `err_fd` become its 1 / 2 unless -1 (inherit).
// Returns 0 and sets `pid`, or the errno of the failure.
int spawn(const std::string& program, const std::vector<std::string>& args, int out_fd,
          int err_fd, pid_t& pid) {
  if (holds_nul(program)) return EINVAL;
  for (const std::string& arg : args)
    if (holds_nul(arg)) return EINVAL;

  SpawnSetup setup;
  if (!setup.ok()) return ENOMEM;
  int rc = 0;
  if (out_fd >= 0 && (rc = posix_spawn_file_actions_adddup2(setup.actions(), out_fd, 1)) != 0)
    return rc;
  if (err_fd >= 0 && (rc = posix_spawn_file_actions_adddup2(setup.actions(), err_fd, 2)) != 0)
    return rc;
  if ((rc = posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0)) != 0)
    return rc;
  // Descriptors opened elsewhere without O_CLOEXEC (toolkits, libraries) stay ours.
  if ((rc = posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3)) != 0) return rc;

  // The calling thread's signal mask and an ignored SIGPIPE are ours, not the
  // child's: it starts with nothing blocked and SIGPIPE at its default.
  sigset_t none;
  sigemptyset(&none);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  if ((rc = posix_spawnattr_setsigmask(setup.attr(), &none)) != 0) return rc;
  if ((rc = posix_spawnattr_setsigdefault(setup.attr(), &pipe_only)) != 0) return rc;
  if ((rc = posix_spawnattr_setflags(setup.attr(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) != 0)
    return rc;

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // posix_spawnp searches PATH only for a name without "/", and reports a
  // failed exec (not found, not executable) as its result.
  std::vector<char*> env = child_environment();
  return posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), env.data());
}

// Reads both pipes as data arrives until each has closed; true when a kept
// stream went past kMaxKeptChildOutput.
bool drain(Fd& out, std::string* keep_out, Fd& err, std::string* keep_err) {
  bool cut = false;
  std::array<char, 64 * 1024> buffer;
  while (out.open() || err.open()) {
    std::array<pollfd, 2> fds{};
    std::array<Fd*, 2> owners{};
    std::array<std::string*, 2> sinks{};
    nfds_t count = 0;
    if (out.open()) {
      fds[count] = pollfd{out.get(), POLLIN, 0};
      owners[count] = &out;
      sinks[count++] = keep_out;
    }
    if (err.open()) {
      fds[count] = pollfd{err.get(), POLLIN, 0};
      owners[count] = &err;
      sinks[count++] = keep_err;
    }
    if (::poll(fds.data(), count, -1) < 0) {
      if (errno == EINTR) continue;
      // Cannot watch the pipes any more: let go of them and just wait.
      out.reset();
      err.reset();
      return cut;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (got > 0) {
        if (std::string* sink = sinks[i]) {
          const std::size_t room = kMaxKeptChildOutput - sink->size();
          const std::size_t taken = std::min(room, static_cast<std::size_t>(got));
          sink->append(buffer.data(), taken);
          cut |= taken < static_cast<std::size_t>(got);
        }
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        owners[i]->reset();
      }
    }
  }
  return cut;
}

struct Waited {
  ChildEnd end;
  int value;
};

Waited wait_for_exit(pid_t pid) {
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return {ChildEnd::Lost, errno};
  if (WIFEXITED(status)) return {ChildEnd::Exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {ChildEnd::Signalled, WTERMSIG(status)};
  return {ChildEnd::Lost, 0};
}

bool captured(ChildStream stream) { return stream != ChildStream::Inherit; }

}  // namespace

ChildResult run_child(const ChildCommand& command) {
  ChildResult result;
  Fd out_read, out_write, err_read, err_write;
  if (captured(command.out)) {
    if (int rc = make_pipe(out_read, out_write); rc != 0) {
      result.value = rc;
      return result;
    }
  }
  if (captured(command.err)) {
    if (int rc = make_pipe(err_read, err_write); rc != 0) {
      result.value = rc;
      return result;
    }
  }

  pid_t pid = -1;
  if (int rc = spawn(command.program, command.args, out_write.get(), err_write.get(), pid); rc != 0) {
    result.value = rc;
    return result;
  }
  // Only the child may hold the write ends, or the reads below never see the end.
  out_write.reset();
  err_write.reset();

  result.cut = drain(out_read, command.out == ChildStream::Keep ? &result.out : nullptr, err_read,
                     command.err == ChildStream::Keep ? &result.err : nullptr);

  Waited waited = wait_for_exit(pid);
  result.end = waited.end;
  result.value = waited.value;
  return result;
}

// Reaping: a double fork would need fork() in a threaded process (only
// async-signal-safe calls allowed after it) or a shell; a thread that waits
// for this one pid is simpler and touches no other child.
bool start_child_without_waiting(const std::string& program, const std::vector<std::string>& args) {
  pid_t pid = -1;
  if (spawn(program, args, -1, -1, pid) != 0) return false;
  spawn_detached([pid] { wait_for_exit(pid); });
  return true;
}

}  // namespace kw
