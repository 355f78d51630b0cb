#pragma once

// Stand-in programs for tests that start child programs (the sender,
// notify-send, zenity, xdg-open): small sh scripts in a fresh temporary
// directory whose bin/ folder is made the whole PATH, so the real desktop
// programs installed on the machine are never found.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kw::test {

class StandInPrograms {
 public:
  // Creates the directory and sets PATH to its bin/ folder only.
  StandInPrograms();
  // Restores PATH and removes the directory.
  ~StandInPrograms();
  StandInPrograms(const StandInPrograms&) = delete;
  StandInPrograms& operator=(const StandInPrograms&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path bin() const { return root_ / "bin"; }

  // Writes the executable script bin()/name running `body` under /bin/sh.
  std::filesystem::path add(const std::string& name, const std::string& body) const;
  // The same at any path (parent folders are created). The script runs with
  // the PATH the test process had before, so its body may use the usual tools.
  std::filesystem::path write_script(const std::filesystem::path& where,
                                     const std::string& body) const;

 private:
  std::filesystem::path root_;
  std::string saved_path_;
  bool had_path_ = false;
};

// sh text that writes each of the script's arguments, each followed by a NUL
// byte, to `file` (replacing it).
std::string record_args_to(const std::filesystem::path& file);
// The arguments recorded by record_args_to.
std::vector<std::string> recorded_args(const std::filesystem::path& file);

// `text` as one sh word.
std::string sh_quote(std::string_view text);

// The file's bytes, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& file);
// Waits until the file exists; false when `limit` passes first.
bool wait_for_file(const std::filesystem::path& file,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace kw::test
