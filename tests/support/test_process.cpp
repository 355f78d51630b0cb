/*
 * Starts child programs for tests with posix_spawn, without a shell. Each gets a merged
 * environment, standard input from /dev/null, output files or /dev/null, and its own process
 * group. A TestProcess keeps the pid and the decoded exit status once reaped. wait_exit polls
 * waitpid and caches the result, and running, stop and the destructor all go through it, so the
 * child is reaped exactly once. run_tool wraps this for short programs whose stdout is gathered in
 * a TempDir.
 */
#include "support/test_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace kw::test {

namespace {

std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  std::map<std::string, std::string> env;
  // The current environment goes into a map, so a change replaces an inherited name instead of
  // adding a second entry. Entries with no '=' are dropped, and the result comes out sorted by
  // name.
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) env[name] = *value;
    else env.erase(name);
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// The pointers point into `texts`, so that vector must stay alive and unresized until the spawn
// call. This is why the constructor copies spec.argv into a non-const local.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGTERM (15) gives 143, and one killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

TestProcess::TestProcess(const ProcessSpec& spec) : stdout_path_(spec.stdout_path) {
  std::vector<std::string> argv = spec.argv;
  std::vector<std::string> env = environment_with(spec.env);
  std::vector<char*> argv_p = pointers(argv);
  std::vector<char*> env_p = pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in order. Standard output is opened before the dup2 that copies
  // it onto descriptor 2.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const auto out = [&](int fd, const std::string& path) {
    posix_spawn_file_actions_addopen(&actions, fd, path.empty() ? "/dev/null" : path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  };
  out(1, spec.stdout_path);
  if (spec.stderr_to_stdout) {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    out(2, spec.stderr_path);
  }
  if (spec.pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, spec.pass_fd, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that stopping it reaches its children too.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's pid its group id, which lets stop() signal the whole group as -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  // When the spawn fails, pid_ stays -1: started() is false, wait_exit returns -1, and stop() does
  // nothing.
  if (posix_spawnp(&pid, argv_p[0], &actions, &attr, argv_p.data(), env_p.data()) == 0) pid_ = pid;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
}

TestProcess::~TestProcess() { stop(); }

std::optional<int> TestProcess::wait_exit(std::chrono::milliseconds timeout) {
  // A cached status is returned again, since the pid can be reaped only once.
  if (status_) return status_;
  if (pid_ <= 0) return -1;
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = decode_status(status);
      return status_;
    }
    // waitpid fails, for example when the child was already reaped elsewhere; -1 is cached so
    // later calls stop asking.
    if (r < 0) {
      status_ = -1;
      return status_;
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A zero timeout makes this one non-blocking check, which also reaps a child that has just ended.
bool TestProcess::running() { return pid_ > 0 && !wait_exit(std::chrono::milliseconds(0)); }

void TestProcess::stop() {
  if (pid_ <= 0 || status_) return;
  // Goes to the whole process group, so children the program started are stopped as well.
  kill(-pid_, SIGTERM);
  if (!wait_exit(std::chrono::seconds(1))) {
    kill(-pid_, SIGKILL);
    wait_exit(std::chrono::seconds(10));
  }
}

void TestProcess::signal(int number) {
  // A positive pid alone is used here, so only the child itself gets the signal and not its group.
  if (pid_ > 0 && !status_) kill(pid_, number);
}

std::string TestProcess::output() const { return stdout_path_.empty() ? std::string() : read_file(stdout_path_); }

bool TestProcess::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // Rereads the whole file every 20 ms, so text split across two writes is still found once both
  // are there.
  while (output().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

ToolResult run_tool(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::optional<std::string>>>& env,
                    std::chrono::milliseconds timeout) {
  // The directory outlives `process`, whose destructor stops a child that ran past the timeout,
  // and the output is read before either goes.
  TempDir dir;
  ProcessSpec spec;
  spec.argv = argv;
  spec.env = env;
  spec.stdout_path = dir.path() + "/out";
  TestProcess process(spec);
  ToolResult result;
  std::optional<int> status = process.wait_exit(timeout);
  result.status = status.value_or(-1);
  result.out = read_file(spec.stdout_path);
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kw-test-XXXXXX").string();
  // When mkdtemp fails, path_ stays empty and the destructor removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kw::test
