#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kw::test {

// A child program for tests that need its pid, its environment and a time
// limit: the program under test, Xvfb, the X11 tools. Always an argument
// vector, never a shell. Stopped (and reaped) when the object goes.
struct ProcessSpec {
  std::vector<std::string> argv;  // argv[0] looked up in PATH
  // Environment changes on top of ours: a value sets, nullopt unsets.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string stdout_path;  // empty: /dev/null
  std::string stderr_path;  // empty: /dev/null
  int pass_fd = -1;         // handed to the child as file descriptor 3
  bool stderr_to_stdout = false;  // standard error into the same file (stderr_path unused)
};

class TestProcess {
 public:
  explicit TestProcess(const ProcessSpec& spec);
  ~TestProcess();
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The exit status (128 + signal when killed), or nothing if it is still
  // running after `timeout`.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  bool running();
  // SIGTERM, then SIGKILL after a second; reaps the child.
  void stop();
  // Sends `number` to the child alone.
  void signal(int number);

  // What the child has written to stdout_path so far.
  std::string output() const;
  // Whether `text` shows in the output within `timeout`.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string stdout_path_;
};

struct ToolResult {
  int status = -1;  // -1: did not end in time
  std::string out;
};

// Runs a short program to its end (at most `timeout`) and returns its
// standard output.
ToolResult run_tool(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::optional<std::string>>>& env = {},
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A fresh empty directory under the temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  // Empty when the directory could not be made.
  const std::string& path() const { return path_; }
  std::filesystem::path dir() const { return path_; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);

}  // namespace kw::test
