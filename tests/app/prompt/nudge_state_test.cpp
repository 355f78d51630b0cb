/*
 * Tests where nudge.json lives, how its bytes are read and written, and how saving and loading
 * behave on disk. nudge_state_path chooses between XDG_CONFIG_HOME and HOME. parse_nudge_state
 * accepts an object or a short array and falls back to all defaults on any fault.
 * format_nudge_state writes one exact layout. save_nudge_state and load_nudge_state join these to
 * the file and quietly do nothing, or give defaults, where the place cannot be used.
 */
#include "app/prompt/nudge_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/scoped_env.h"
#include "support/test_process.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// Runs the test's body with the working directory set to `dir`.
class WorkingDir {
 public:
  // Saves the current directory before moving to dir and restores it in the destructor, so even an
  // early return from a failed assertion puts it back.
  explicit WorkingDir(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDir() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// XDG_CONFIG_HOME is used as given, even relative or with spaces, with a trailing slash collapsed;
// an empty value gives a path relative to the working directory. Without it, HOME plus .config is
// used, and with no HOME, ./.config. The last three rows show values holding those byte sequences
// skipped for the next choice.
TEST(NudgeStatePath, EnvironmentTable) {
  const struct {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string want;
  } cases[] = {
      {"/x", "/home/u", "/x/kestorwillow/nudge.json"},
      {"/x/", "/home/u", "/x/kestorwillow/nudge.json"},
      {"", "/home/u", "kestorwillow/nudge.json"},
      {"rel/dir", std::nullopt, "rel/dir/kestorwillow/nudge.json"},
      {" /x ", std::nullopt, " /x /kestorwillow/nudge.json"},  // never trimmed
      {std::nullopt, "/home/u", "/home/u/.config/kestorwillow/nudge.json"},
      {std::nullopt, "/home/u/", "/home/u/.config/kestorwillow/nudge.json"},
      {std::nullopt, "/", "/.config/kestorwillow/nudge.json"},
      {std::nullopt, "", ".config/kestorwillow/nudge.json"},
      {std::nullopt, std::nullopt, "./.config/kestorwillow/nudge.json"},
      {"/bad\xFF", "/home/u", "/home/u/.config/kestorwillow/nudge.json"},
      {"/bad\xED\xA0\x80", "/h\xC3\xA9", "/h\xC3\xA9/.config/kestorwillow/nudge.json"},
      {"/bad\xC0\xAF", "/bad\xFF", "./.config/kestorwillow/nudge.json"},
  };
  for (const auto& c : cases) {
    // An empty optional leaves the variable unset for the case.
    test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    test::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(nudge_state_path(), c.want)
        << "XDG_CONFIG_HOME=" << c.xdg.value_or("(unset)") << " HOME=" << c.home.value_or("(unset)");
  }
}

TEST(NudgeState, ReadingTable) {
  const NudgeState defaults{};
  const struct {
    std::string bytes;
    NudgeState want;
  } cases[] = {
      {R"({"last_prompt": 1700000000, "never": true})", {1700000000, true}},
      {R"({"never": true, "last_prompt": 5})", {5, true}},
      {R"({"last_prompt": 5})", {5, false}},
      {R"({"never": true})", {0, true}},
      {R"({})", defaults},
      {R"({"last_prompt": 18446744073709551615, "never": false})", {UINT64_MAX, false}},
      {R"({"last_prompt": 9, "other": {"never": "x"}, "other": [1], "never": true})", {9, true}},
      {R"({"Last_Prompt": 9})", defaults},
      {R"({"last_\u0070rompt": 9})", {9, false}},
      {R"([])", defaults},
      {R"([5])", {5, false}},
      {R"([5, true])", {5, true}},
      {" \t\r\n[5, true]\n ", {5, true}},
      {"{\n  \"last_prompt\": 12,\n  \"never\": true\n}", {12, true}},
      // any fault gives both defaults, even for a field read correctly
      {R"({"never": true, "last_prompt": -1})", defaults},
      {R"({"never": true, "last_prompt": -0})", defaults},
      {R"({"never": true, "last_prompt": 1.0})", defaults},
      {R"({"never": true, "last_prompt": 1e3})", defaults},
      {R"({"never": true, "last_prompt": 18446744073709551616})", defaults},
      {R"({"never": true, "last_prompt": "5"})", defaults},
      {R"({"never": true, "last_prompt": null})", defaults},
      {R"({"last_prompt": 5, "never": 1})", defaults},
      {R"({"last_prompt": 5, "never": "true"})", defaults},
      {R"({"last_prompt": 5, "never": null})", defaults},
      {R"({"last_prompt": 5, "last_prompt": 5})", defaults},
      {R"({"last_prompt": 5, "never": true, "never": true})", defaults},
      {R"([5, true, 1])", defaults},
      {R"([5, 1])", defaults},
      {R"(["5"])", defaults},
      {R"("text")", defaults},
      {R"(5)", defaults},
      {R"(null)", defaults},
      {R"({"last_prompt": 5, "never": true} x)", defaults},
      {R"({"last_prompt": 5, "never": true,})", defaults},
      {"\xEF\xBB\xBF{\"last_prompt\": 5}", defaults},
      {"", defaults},
      {"\f{\"last_prompt\": 5}", defaults},
  };
  // Keys match case-sensitively after JSON escapes are resolved, and unknown keys are skipped
  // whatever they hold. Faults include a duplicate key, a number that is negative, fractional, in
  // exponent form or above 2^64 - 1, a never that is not a JSON boolean, extra array items,
  // trailing text, and leading bytes other than space, tab, CR or LF.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_nudge_state(c.bytes), c.want) << c.bytes;
  }
}

TEST(NudgeState, WrittenBytesAreExact) {
  // The largest uint64 is written in full, in the same layout as zero.
  EXPECT_EQ(format_nudge_state({}), "{\n  \"last_prompt\": 0,\n  \"never\": false\n}");
  EXPECT_EQ(format_nudge_state({18446744073709551615u, true}),
            "{\n  \"last_prompt\": 18446744073709551615,\n  \"never\": true\n}");
}

TEST(NudgeState, SaveCreatesDirectoriesAndLoadsBack) {
  test::TempDir tmp;
  const fs::path config = tmp.dir() / "a" / "b";
  test::ScopedEnv xdg("XDG_CONFIG_HOME", config.string());
  const fs::path file = config / "kestorwillow" / "nudge.json";
  EXPECT_EQ(load_nudge_state(), NudgeState{});  // no file yet

  // Setting umask 022 fixes what the created modes become, so 0644 and 0755 can be checked; the
  // old mask is restored straight after.
  const mode_t old_mask = ::umask(022);
  save_nudge_state({1700000123, true});
  ::umask(old_mask);

  EXPECT_EQ(test::read_file(file), "{\n  \"last_prompt\": 1700000123,\n  \"never\": true\n}");
  EXPECT_EQ(load_nudge_state(), (NudgeState{1700000123, true}));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((config / "kestorwillow").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  // A longer file in place is truncated, not overwritten at the front.
  { std::ofstream(file) << std::string(500, ' ') << "[1]"; }
  // 500 spaces then [1] still parse as last_prompt 1, because leading whitespace is allowed.
  EXPECT_EQ(load_nudge_state(), (NudgeState{1, false}));
  save_nudge_state({});
  // Had the save not truncated, the tail of the old 503 bytes would remain after the new text.
  EXPECT_EQ(test::read_file(file), "{\n  \"last_prompt\": 0,\n  \"never\": false\n}");
  EXPECT_EQ(load_nudge_state(), NudgeState{});
}

TEST(NudgeState, EmptyConfigHomeIsRelativeToTheWorkingDirectory) {
  test::TempDir tmp;
  // cwd is declared before xdg, so the directory is restored after the variable.
  WorkingDir cwd(tmp.path());
  test::ScopedEnv xdg("XDG_CONFIG_HOME", "");
  save_nudge_state({42, false});
  EXPECT_EQ(test::read_file(tmp.dir() / "kestorwillow" / "nudge.json"),
            "{\n  \"last_prompt\": 42,\n  \"never\": false\n}");
  EXPECT_EQ(load_nudge_state(), (NudgeState{42, false}));
}

TEST(NudgeState, UnwritablePlacesAreIgnored) {
  test::TempDir tmp;
  { std::ofstream(tmp.dir() / "plain-file") << "x"; }
  const std::vector<std::string> bases = {
      (tmp.dir() / "plain-file").string(),           // a file where a directory must be
      (tmp.dir() / "plain-file" / "deeper").string(),
      "/proc/self/no-such-dir",                         // no directories can be made in /proc
  };
  for (const auto& base : bases) {
    test::ScopedEnv xdg("XDG_CONFIG_HOME", base);
    // At each base the save leaves nothing readable, and loading finds only defaults.
    save_nudge_state({7, true});
    EXPECT_EQ(load_nudge_state(), NudgeState{}) << base;
  }
  // The plain file that blocked the directories is left as it was.
  EXPECT_EQ(test::read_file(tmp.dir() / "plain-file"), "x");

  // A directory in the file's place: loading gives the defaults, saving does nothing.
  test::ScopedEnv xdg("XDG_CONFIG_HOME", (tmp.dir() / "cfg").string());
  fs::create_directories(tmp.dir() / "cfg" / "kestorwillow" / "nudge.json");
  // A directory cannot be opened as the file, so the save changes nothing and loading gives
  // defaults.
  save_nudge_state({7, true});
  EXPECT_EQ(load_nudge_state(), NudgeState{});
  EXPECT_TRUE(fs::is_directory(tmp.dir() / "cfg" / "kestorwillow" / "nudge.json"));
}

TEST(NudgeState, RoundTripKeepsEveryValue) {
  test::TempDir tmp;
  test::ScopedEnv xdg("XDG_CONFIG_HOME", tmp.path());
  // Both flags, 0, 1, a value past 32 bits and the largest uint64, tried through the file and
  // through the string functions alone.
  for (const NudgeState s : {NudgeState{0, false}, NudgeState{0, true}, NudgeState{1, false},
                             NudgeState{1700001209601u, true}, NudgeState{UINT64_MAX, false}}) {
    save_nudge_state(s);
    EXPECT_EQ(load_nudge_state(), s);
    EXPECT_EQ(parse_nudge_state(format_nudge_state(s)), s);
  }
}

}  // namespace
}  // namespace kw
