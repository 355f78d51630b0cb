/*
 * Tests run_child and start_child_without_waiting, which run a program named in PATH or given as a
 * path with a slash. run_child waits and reports in ChildResult how the child ended, or the errno
 * that kept it from starting. It keeps each captured stream up to kMaxKeptChildOutput bytes and
 * reads the rest to the end. The tests cover arguments, environment, working directory, standard
 * input, leaked descriptors, zombies and many threads at once. StandInPrograms supplies shell
 * scripts that run_child finds by name, and the helpers here redirect our descriptors, change
 * directory, read /proc and stop a stalled run.
 */
#include "common/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_env.h"
#include "support/stand_in_programs.h"

// POSIX has no header declaring environ, so it is declared here to read our own environment list.
extern char** environ;

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::recorded_args;
using test::record_args_to;
using test::sh_quote;
using test::StandInPrograms;
using test::wait_for_file;

// Builds a command that captures both stdout and stderr, the setup most tests use to inspect
// output.
ChildCommand keep_both(std::string program, std::vector<std::string> args = {}) {
  ChildCommand command;
  command.program = std::move(program);
  command.args = std::move(args);
  command.out = ChildStream::Keep;
  command.err = ChildStream::Keep;
  return command;
}

// Points one of our own descriptors somewhere else until destroyed.
class RedirectFd {
 public:
  // dup keeps a copy of the original descriptor for the destructor to put back; buffered C and C++
  // output is flushed first so text written before the swap still goes to the old target.
  RedirectFd(int target, int replacement) : target_(target), saved_(::dup(target)) {
    std::fflush(nullptr);
    std::cout.flush();
    ::dup2(replacement, target_);
  }
  // Flushing before restoring sends anything buffered during the swap to the replacement, not to
  // the restored target.
  ~RedirectFd() {
    std::fflush(nullptr);
    std::cout.flush();
    ::dup2(saved_, target_);
    ::close(saved_);
  }

 private:
  int target_;
  int saved_;
};

// A stall in the code under test never ends: stop the binary with a clear
// message after a minute instead of at the harness's limit.
class StallGuard {
 public:
  // The detached thread holds its own share of the flag, so the flag outlives the guard. It polls
  // every 100 ms for 600 rounds, about a minute, then ends the whole process with status 1.
  explicit StallGuard(const char* what) : finished_(std::make_shared<std::atomic<bool>>(false)) {
    std::thread([finished = finished_, what] {
      for (int i = 0; i < 600 && !*finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (*finished) return;
      std::fprintf(stderr, "%s stalled\n", what);
      // _Exit ends the process at once, without destructors or atexit handlers.
      std::_Exit(1);
    }).detach();
  }
  // Setting the flag lets the watcher return at its next poll.
  ~StallGuard() { *finished_ = true; }

 private:
  std::shared_ptr<std::atomic<bool>> finished_;
};

// Restores the working directory when destroyed.
class ChangeDir {
 public:
  // The current directory is saved before switching, so the destructor can return to it.
  explicit ChangeDir(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~ChangeDir() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// value holds the exit status for Exited and the signal number for Signalled; exited_with_zero is
// true only for exit 0.
TEST(RunChild, ReportsHowTheChildEnded) {
  struct Case {
    std::string body;
    ChildEnd end;
    int value;
  };
  const std::vector<Case> cases = {
      {"exit 0", ChildEnd::Exited, 0},
      {"exit 1", ChildEnd::Exited, 1},
      {"exit 77", ChildEnd::Exited, 77},
      {"kill -TERM $$", ChildEnd::Signalled, SIGTERM},
      {"kill -KILL $$", ChildEnd::Signalled, SIGKILL},
  };
  StandInPrograms programs;
  for (const Case& c : cases) {
    // Each case rewrites the same program name with its own body before running it.
    programs.add("ends", c.body);
    ChildResult result = run_child(keep_both("ends"));
    EXPECT_EQ(result.end, c.end) << c.body;
    EXPECT_EQ(result.value, c.value) << c.body;
    EXPECT_EQ(result.exited_with_zero(), c.end == ChildEnd::Exited && c.value == 0) << c.body;
  }
}

// For a program that never started, end is NotStarted and value carries the errno. It is ENOENT
// when nothing is found, EACCES for a file without execute permission or for a directory, and
// EINVAL for a NUL byte in the name or an argument.
TEST(RunChild, ReportsAProgramThatCannotStart) {
  StandInPrograms programs;
  fs::path not_executable = programs.add("not-executable", "exit 0");
  // Dropping every execute bit leaves a file that exists but cannot run, which must give EACCES
  // rather than ENOENT.
  fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(programs.bin() / "a-directory");
  fs::path ran = programs.root() / "ran";
  programs.add("records", record_args_to(ran));

  struct Case {
    std::string program;
    std::vector<std::string> args;
    int error;
  };
  const std::vector<Case> cases = {
      {"kw-no-such-program", {}, ENOENT},
      {"", {}, ENOENT},
      {(programs.root() / "missing" / "program").string(), {}, ENOENT},
      {"not-executable", {}, EACCES},
      {not_executable.string(), {}, EACCES},
      {"a-directory", {}, EACCES},
      {(programs.bin() / "a-directory").string(), {}, EACCES},
      // An argument with a NUL byte would reach the child cut short.
      {"records", {std::string("first\0second", 12)}, EINVAL},
      {std::string("records\0x", 9), {}, EINVAL},
  };
  for (const Case& c : cases) {
    ChildResult result = run_child(keep_both(c.program, c.args));
    EXPECT_EQ(result.end, ChildEnd::NotStarted) << c.program;
    EXPECT_EQ(result.value, c.error) << c.program;
    EXPECT_FALSE(result.exited_with_zero()) << c.program;
  }
  // The NUL cases are refused before anything runs: the recording script never wrote its file.
  EXPECT_FALSE(fs::exists(ran));
}

// A bare name is searched only in PATH, while a name with a slash is used as a path and never
// searched.
TEST(RunChild, NameIsLookedUpInPathAndTextWithSlashIsAPath) {
  StandInPrograms programs;
  programs.add("which-one", "echo on-path");
  programs.add("other/which-one", "echo searched");
  fs::path elsewhere = programs.write_script(programs.root() / "other" / "which-one", "echo by-path");
  programs.write_script(programs.root() / "other" / "only-elsewhere", "echo found");

  EXPECT_EQ(run_child(keep_both("which-one")).out, "on-path\n");
  EXPECT_EQ(run_child(keep_both(elsewhere.string())).out, "by-path\n");
  // only-elsewhere exists only outside PATH, so the bare name must not find it.
  EXPECT_EQ(run_child(keep_both("only-elsewhere")).end, ChildEnd::NotStarted);

  // A relative text with "/" is taken from the working directory, never from PATH.
  ChangeDir in_root(programs.root());
  // From the root, "other/which-one" resolves to the script written there, which prints by-path,
  // not to the one added to PATH under the same relative name.
  EXPECT_EQ(run_child(keep_both("other/which-one")).out, "by-path\n");
  EXPECT_EQ(run_child(keep_both("./other/which-one")).out, "by-path\n");
}

TEST(RunChild, PassesEachArgumentUnchanged) {
  StandInPrograms programs;
  fs::path record = programs.root() / "args";
  programs.add("records", record_args_to(record));
  // Spaces, empty strings, quotes, shell metacharacters, control characters, option-like text and
  // non-ASCII text must each reach the child as one unchanged argument.
  const std::vector<std::string> args = {
      "plain", "two words", "  padded  ", "", "\"double\" and 'single'", "<b>&amp;</b>",
      "$HOME `id` $(id) ; | * ?", "line\nbreak\ttab", "-n", "--", "Größe · 日本"};
  ChildResult result = run_child(keep_both("records", args));
  ASSERT_TRUE(result.exited_with_zero());
  EXPECT_EQ(recorded_args(record), args);
}

// The child must see a variable set just before the call and run in our current directory; pwd -P
// and fs::canonical both resolve symlinks, so the two paths compare equal.
TEST(RunChild, InheritsEnvironmentAndWorkingDirectory) {
  StandInPrograms programs;
  programs.add("where", "printf '%s\\n' \"$KW_CHILD_MARK\"; pwd -P");
  ::setenv("KW_CHILD_MARK", "marked value", 1);
  ChangeDir in_root(programs.root());
  ChildResult result = run_child(keep_both("where"));
  ::unsetenv("KW_CHILD_MARK");
  EXPECT_EQ(result.out, "marked value\n" + fs::canonical(programs.root()).string() + "\n");
}

// Our environment, entry by entry, in order.
std::vector<std::string> our_environment() {
  std::vector<std::string> entries;
  // environ ends with a null pointer.
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

// Splits env -0 output on NUL bytes; getline drops each separator, and no empty entry follows the
// final NUL.
std::vector<std::string> nul_separated(const std::string& text) {
  std::vector<std::string> entries;
  std::istringstream in(text);
  for (std::string entry; std::getline(in, entry, '\0');) entries.push_back(entry);
  return entries;
}

// Matches only these two exact names followed by "=", so longer, prefixed or shorter names do not
// match.
bool names_the_window(const std::string& entry) {
  return entry.starts_with("SDL_VIDEO_X11_WMCLASS=") || entry.starts_with("SDL_VIDEO_WAYLAND_WMCLASS=");
}

// Both window-class variables must be dropped from the child's environment. Every other entry must
// pass in the same order, including similar names and values holding "=", newlines and tabs.
TEST(RunChild, ChildGetsOurEnvironmentWithoutTheWindowClass) {
  // Names that only look like the window's, and values that need care.
  test::ScopedEnv x11("SDL_VIDEO_X11_WMCLASS", "kestorwillow");
  // An empty value is still dropped, since only the name is checked.
  test::ScopedEnv wayland("SDL_VIDEO_WAYLAND_WMCLASS", "");
  test::ScopedEnv longer("SDL_VIDEO_X11_WMCLASS_EXTRA", "kept");
  test::ScopedEnv prefixed("XSDL_VIDEO_WAYLAND_WMCLASS", "kept too");
  test::ScopedEnv shorter("SDL_VIDEO_X11", "kept as well");
  test::ScopedEnv awkward("KW_CHILD_AWKWARD", "a=b\nsecond line\t 日本 ");
  std::vector<std::string> expected;
  for (const std::string& entry : our_environment()) {
    if (!names_the_window(entry)) expected.push_back(entry);
  }
  // Exactly the two window-class entries are left out of the expected list.
  ASSERT_EQ(expected.size() + 2, our_environment().size());

  // A real program that prints the environment it was given, NUL after each entry.
  ChildResult result = run_child(keep_both("env", {"-0"}));
  ASSERT_TRUE(result.exited_with_zero()) << result.err;
  EXPECT_EQ(nul_separated(result.out), expected);

  // The same for a child nobody waits for.
  StandInPrograms programs;
  fs::path listing = programs.root() / "env";
  // The script writes under a temporary name and renames it, so the listing appears at its final
  // name only once it is complete.
  programs.write_script(programs.root() / "lists-env",
                        "env -0 > " + sh_quote(listing.string() + ".tmp") + "\nmv " +
                            sh_quote(listing.string() + ".tmp") + " " + sh_quote(listing.string()));
  ASSERT_TRUE(start_child_without_waiting((programs.root() / "lists-env").string(), {}));
  ASSERT_TRUE(wait_for_file(listing));
  // The shell in between adds its own (PWD, SHLVL), so only these are compared.
  const std::vector<std::string> started = nul_separated(read_file(listing));
  EXPECT_EQ(std::count_if(started.begin(), started.end(), names_the_window), 0);
  for (const char* kept : {"SDL_VIDEO_X11_WMCLASS_EXTRA=kept", "XSDL_VIDEO_WAYLAND_WMCLASS=kept too",
                           "SDL_VIDEO_X11=kept as well", "KW_CHILD_AWKWARD=a=b\nsecond line\t 日本 "})
    EXPECT_EQ(std::count(started.begin(), started.end(), kept), 1) << kept;
}

// The child's standard input must be /dev/null even when ours has data ready: readlink shows where
// fd 0 points, and read must hit end of file.
TEST(RunChild, StandardInputIsTheNullDevice) {
  StandInPrograms programs;
  programs.add("reads", "readlink /proc/$$/fd/0\nif IFS= read -r line; then echo \"read:$line\"; else echo eof; fi");
  // Our own standard input has data waiting: the child must not see it.
  int feed[2];
  ASSERT_EQ(::pipe(feed), 0);
  // Five bytes wait in the pipe, which the child would read if it had our stdin.
  ASSERT_EQ(::write(feed[1], "ours\n", 5), 5);
  ChildResult result;
  {
    RedirectFd stdin_from_pipe(0, feed[0]);
    result = run_child(keep_both("reads"));
  }
  ::close(feed[0]);
  ::close(feed[1]);
  EXPECT_EQ(result.out, "/dev/null\neof\n");
}

// The script writes 8 MiB to stderr and 5 MiB to stdout, taking turns, so both pipes have to be
// read together.
TEST(RunChild, DrainsLargeOutputOnBothStreams) {
  StandInPrograms programs;
  // Several pipe buffers on stderr before stdout gets anything, then both again:
  // a reader that waits on one stream at a time would stall the child for good.
  programs.add("chatty",
               "head -c 4194304 /dev/zero | tr '\\0' e >&2\n"
               "head -c 4194304 /dev/zero | tr '\\0' o\n"
               "head -c 4194304 /dev/zero | tr '\\0' e >&2\n"
               "head -c 1048576 /dev/zero | tr '\\0' o\n");
  // The guard lives to the end of the test, so it covers both run_child calls.
  StallGuard guard("reading the child's output");

  // What is kept stops at the bound; the rest is still read to the end.
  ChildResult kept = run_child(keep_both("chatty"));
  ASSERT_TRUE(kept.exited_with_zero());
  // Each kept stream holds exactly kMaxKeptChildOutput bytes of its own letter.
  EXPECT_EQ(kept.out, std::string(kMaxKeptChildOutput, 'o'));
  EXPECT_EQ(kept.err, std::string(kMaxKeptChildOutput, 'e'));
  EXPECT_TRUE(kept.cut);

  // With Drain both streams are read and thrown away, and the child still reaches a zero exit.
  ChildCommand drained = keep_both("chatty");
  drained.out = ChildStream::Drain;
  drained.err = ChildStream::Drain;
  ChildResult result = run_child(drained);
  EXPECT_TRUE(result.exited_with_zero());
  EXPECT_TRUE(result.out.empty());
  EXPECT_TRUE(result.err.empty());
}

// Up to 1 MiB of a stream is handed over whole; a byte more is cut.
TEST(RunChild, KeptOutputHasAnUpperBound) {
  StandInPrograms programs;
  programs.add("at-bound", "head -c 1048576 /dev/zero | tr '\\0' o");
  programs.add("past-bound", "head -c 1048577 /dev/zero | tr '\\0' o");
  programs.add("err-past-bound", "head -c 1048577 /dev/zero | tr '\\0' e >&2; printf ok");
  ChildResult at = run_child(keep_both("at-bound"));
  EXPECT_EQ(at.out.size(), std::size_t{1} << 20);
  EXPECT_FALSE(at.cut);
  ChildResult past = run_child(keep_both("past-bound"));
  ASSERT_TRUE(past.exited_with_zero());
  EXPECT_EQ(past.out, std::string(std::size_t{1} << 20, 'o'));
  EXPECT_TRUE(past.cut);
  // Only stderr passes the bound here, yet cut is set, so cut covers either stream; stdout is kept
  // whole.
  ChildResult err = run_child(keep_both("err-past-bound"));
  EXPECT_EQ(err.out, "ok");
  EXPECT_EQ(err.err.size(), std::size_t{1} << 20);
  EXPECT_TRUE(err.cut);
}

// Draining stderr leaves err empty while stdout is still captured.
TEST(RunChild, KeepsOnlyTheStreamsAskedFor) {
  StandInPrograms programs;
  programs.add("both", "printf 'chosen path\\n'; printf 'warning\\n' >&2");
  ChildCommand command = keep_both("both");
  command.err = ChildStream::Drain;
  ChildResult result = run_child(command);
  EXPECT_EQ(result.out, "chosen path\n");
  EXPECT_EQ(result.err, "");
}

// Inherit gives the child our descriptors 1 and 2, so its output lands in the files they point to
// and out stays empty.
TEST(RunChild, InheritedStreamsAreOurOwn) {
  StandInPrograms programs;
  programs.add("both", "printf 'to out\\n'; printf 'to err\\n' >&2; exit 3");
  fs::path out_file = programs.root() / "out";
  fs::path err_file = programs.root() / "err";
  // O_CLOEXEC keeps these descriptors from the child; dup2 onto 1 and 2 gives copies without that
  // flag.
  int out_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(out_fd, 0);
  ASSERT_GE(err_fd, 0);
  ChildResult result;
  {
    RedirectFd out(1, out_fd);
    RedirectFd err(2, err_fd);
    result = run_child(ChildCommand{"both", {}, ChildStream::Inherit, ChildStream::Inherit});
  }
  ::close(out_fd);
  ::close(err_fd);
  EXPECT_EQ(result.end, ChildEnd::Exited);
  EXPECT_EQ(result.value, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(read_file(out_file), "to out\n");
  EXPECT_EQ(read_file(err_file), "to err\n");
}

// fd number -> link target, from `ls -l /proc/<pid>/fd` output.
std::map<int, std::string> parse_fd_listing(const std::string& listing) {
  std::map<int, std::string> fds;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    // Each line of ls -l ends "<fd> -> <target>", and the number is the word just before the
    // arrow; lines without an arrow, such as the total line, are skipped.
    auto arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    // rfind searches backward from the character before the arrow for the space that starts the
    // number.
    auto name_start = line.rfind(' ', arrow - 1) + 1;
    fds[std::stoi(line.substr(name_start, arrow - name_start))] = line.substr(arrow + 4);
  }
  return fds;
}

// Checks that the child saw only its three standard descriptors from us.
void expect_no_leaked_fds(const std::map<int, std::string>& fds, const fs::path& marker,
                          bool captured) {
  // Standard input must be /dev/null; when output is captured, stdout and stderr must be two
  // distinct pipes.
  ASSERT_TRUE(fds.count(0) && fds.count(1) && fds.count(2));
  EXPECT_EQ(fds.at(0), "/dev/null");
  if (captured) {
    EXPECT_EQ(fds.at(1).rfind("pipe:", 0), 0u) << fds.at(1);
    EXPECT_EQ(fds.at(2).rfind("pipe:", 0), 0u) << fds.at(2);
    EXPECT_NE(fds.at(1), fds.at(2));
  }
  // No descriptor may point at the marker file, and none above 2 may be a pipe, which is how the
  // leaked file and pipe would show.
  for (const auto& [fd, target] : fds) {
    EXPECT_EQ(target.find(marker.filename().string()), std::string::npos) << fd << " -> " << target;
    if (fd > 2) EXPECT_NE(target.rfind("pipe:", 0), 0u) << fd << " -> " << target;
  }
}

// Opens descriptors that survive exec and expects neither kind of child to have them, so run_child
// and start_child_without_waiting must keep everything beyond the standard three from the child.
TEST(RunChild, ChildGetsNoOtherDescriptorOfOurs) {
  StandInPrograms programs;
  programs.add("lists", "ls -l /proc/$$/fd");
  fs::path marker = programs.root() / "leak-marker";
  std::ofstream(marker) << "x";
  // Opened the careless way, without close-on-exec.
  int leaky_file = ::open(marker.c_str(), O_RDONLY);
  int leaky_pipe[2];
  ASSERT_GE(leaky_file, 0);
  ASSERT_EQ(::pipe(leaky_pipe), 0);

  // The shell lists its own /proc entry, so the listing shows what the child received.
  ChildResult result = run_child(keep_both("lists"));
  ASSERT_TRUE(result.exited_with_zero()) << result.err;
  expect_no_leaked_fds(parse_fd_listing(result.out), marker, true);

  fs::path listing = programs.root() / "listing";
  // exec, so the shell keeps no saved copy of its own stdout around the listing.
  programs.add("lists-to-file", "exec > " + sh_quote(listing.string() + ".tmp") +
                                    "\nls -l /proc/$$/fd\nmv " + sh_quote(listing.string() + ".tmp") + " " +
                                    sh_quote(listing.string()));
  ASSERT_TRUE(start_child_without_waiting("lists-to-file", {}));
  ASSERT_TRUE(wait_for_file(listing));
  // captured is false because exec pointed this shell's stdout at the file.
  expect_no_leaked_fds(parse_fd_listing(read_file(listing)), marker, false);

  ::close(leaky_file);
  ::close(leaky_pipe[0]);
  ::close(leaky_pipe[1]);
}

// Process state letter and parent pid, the two fields after the name in /proc/<pid>/stat.
struct ProcState {
  char state;
  pid_t parent;
};

std::optional<ProcState> proc_state(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The command name is in parentheses and may itself hold ")" or spaces, so parsing starts after
  // the last ")".
  auto end_of_name = stat.rfind(')');
  if (end_of_name == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(end_of_name + 1));
  ProcState state{};
  rest >> state.state >> state.parent;
  // If either field cannot be read, no state is returned.
  if (!rest) return std::nullopt;
  return state;
}

// Scans every numeric /proc entry for a zombie whose parent is this process.
std::vector<pid_t> zombie_children() {
  std::vector<pid_t> zombies;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(name);
    auto state = proc_state(pid);
    if (state && state->state == 'Z' && state->parent == ::getpid()) zombies.push_back(pid);
  }
  return zombies;
}

bool is_our_zombie(pid_t pid) {
  auto state = proc_state(pid);
  return state && state->state == 'Z' && state->parent == ::getpid();
}

// First proves the zombie check works by forking a child that exits unwaited, then reaps it. After
// that, a child started without waiting must leave /proc on its own, leaving no zombie of ours.
TEST(StartChildWithoutWaiting, LeavesNoZombieBehind) {
  // The check itself must see a child nobody waited for.
  pid_t unreaped = ::fork();
  ASSERT_GE(unreaped, 0);
  if (unreaped == 0) ::_exit(0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!is_our_zombie(unreaped) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(is_our_zombie(unreaped));
  ::waitpid(unreaped, nullptr, 0);

  StandInPrograms programs;
  fs::path pid_file = programs.root() / "pid";
  programs.add("opener", "echo $$ > " + sh_quote(pid_file.string() + ".tmp") + "\nmv " +
                             sh_quote(pid_file.string() + ".tmp") + " " + sh_quote(pid_file.string()));
  ASSERT_TRUE(start_child_without_waiting("opener", {"/some folder"}));
  ASSERT_TRUE(wait_for_file(pid_file));
  // The pid the script's shell wrote for itself.
  pid_t child = std::stoi(read_file(pid_file));

  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits up to 20 seconds for the process to leave /proc, which happens only once it has been
  // reaped.
  while (proc_state(child) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(is_our_zombie(child));
  EXPECT_EQ(zombie_children(), std::vector<pid_t>{});
}

// The started child gets its argument, space included, as one word and writes to our stdout,
// redirected here to a file.
TEST(StartChildWithoutWaiting, PassesArgumentsAndOurStreams) {
  StandInPrograms programs;
  fs::path record = programs.root() / "args";
  fs::path out_file = programs.root() / "out";
  fs::path done = programs.root() / "done";
  programs.add("opener", record_args_to(record) + "echo opened\ntouch " + sh_quote(done.string()));
  int out_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(out_fd, 0);
  {
    RedirectFd out(1, out_fd);
    ASSERT_TRUE(start_child_without_waiting("opener", {"/home/me/Download folder"}));
  }
  ::close(out_fd);
  ASSERT_TRUE(wait_for_file(done));
  EXPECT_EQ(recorded_args(record), std::vector<std::string>{"/home/me/Download folder"});
  EXPECT_EQ(read_file(out_file), "opened\n");
}

// False comes back when the program cannot be started; here xdg-open is expected not to be found,
// and the second path does not exist.
TEST(StartChildWithoutWaiting, ReportsAProgramThatCannotStart) {
  StandInPrograms programs;
  EXPECT_FALSE(start_child_without_waiting("xdg-open", {"/tmp"}));
  EXPECT_FALSE(start_child_without_waiting((programs.root() / "nothing").string(), {}));
}

// Eight threads each run ten children at once, alternately keeping and draining stderr; output
// mixed between children or streams counts as a mismatch for that thread.
TEST(RunChild, ManyThreadsAtOnce) {
  StandInPrograms programs;
  programs.add("echoes", "printf '%s' \"$1\"; printf 'noise %s' \"$1\" >&2");
  std::vector<std::thread> threads;
  // One counter per thread, so no two threads write the same slot.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < 10; ++i) {
        std::string id = std::to_string(t) + "-" + std::to_string(i);
        ChildCommand command = keep_both("echoes", {id});
        if (i % 2) command.err = ChildStream::Drain;
        ChildResult result = run_child(command);
        if (!result.exited_with_zero() || result.out != id) ++mismatches[t];
        if (!(i % 2) && result.err != "noise " + id) ++mismatches[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace kw
