/*
 * Tests sender_program_for and sender_program. The tests expect home/.local/bin/kestorwillow-send
 * whenever something at that path can be looked up, whatever its type or mode, and the bare name
 * kestorwillow-send otherwise; sender_program is expected to read HOME on each call.
 */
#include "send/sender_program.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scoped_env.h"
#include "support/test_process.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST(SenderProgram, CandidateUnderHomeWhenAnythingIsThere) {
  test::TempDir home;
  const std::string candidate = home.path() + "/.local/bin/kestorwillow-send";
  EXPECT_EQ(sender_program_for(home.path()), "kestorwillow-send");
  // With no home, the candidate is looked for under the root directory, so the expected value
  // depends on what exists on the machine.
  EXPECT_EQ(sender_program_for(std::nullopt), fs::exists("/.local/bin/kestorwillow-send")
                                                  ? "/.local/bin/kestorwillow-send"
                                                  : "kestorwillow-send");

  fs::create_directories(std::filesystem::path(home.path()) / ".local/bin");
  // A dangling link: its target's metadata cannot be read.
  fs::create_symlink(std::filesystem::path(home.path()) / "nowhere", candidate);
  // A dangling link counts as nothing being there.
  EXPECT_EQ(sender_program_for(home.path()), "kestorwillow-send");
  fs::remove(candidate);

  // Neither type nor permissions are looked at.
  fs::create_directory(candidate);
  EXPECT_EQ(sender_program_for(home.path()), candidate);
  fs::remove(candidate);
  write_bytes(candidate, "not a program");
  ::chmod(candidate.c_str(), 0600);
  EXPECT_EQ(sender_program_for(home.path()), candidate);

  // HOME is read at every call.
  {
    test::ScopedEnv env("HOME", home.path());
    EXPECT_EQ(sender_program(), candidate);
  }
  test::ScopedEnv env("HOME", std::nullopt);
  // With HOME unset, the result must equal the result for no home.
  EXPECT_EQ(sender_program(), sender_program_for(std::nullopt));
}

}  // namespace
}  // namespace kw
