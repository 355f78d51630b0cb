#include "support/stand_in_programs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kw::test {

StandInPrograms::StandInPrograms() {
  const char* old = std::getenv("PATH");
  // had_path_ separates an unset PATH from an empty one, so the destructor can unset it again
  // instead of setting it to "".
  had_path_ = old != nullptr;
  if (old) saved_path_ = old;

  std::string pattern = (std::filesystem::temp_directory_path() / "kw-stand-in-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of the buffer it is given, which is why the pattern's own data is
  // passed and then copied into root_.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  std::filesystem::create_directories(bin());
  ::setenv("PATH", bin().c_str(), 1);
}

StandInPrograms::~StandInPrograms() {
  if (had_path_)
    ::setenv("PATH", saved_path_.c_str(), 1);
  else
    ::unsetenv("PATH");
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path StandInPrograms::add(const std::string& name, const std::string& body) const {
  return write_script(bin() / name, body);
}

std::filesystem::path StandInPrograms::write_script(const std::filesystem::path& where,
                                                    const std::string& body) const {
  std::filesystem::create_directories(where.parent_path());
  // With no PATH at the start, the scripts get a fixed list of usual tool folders.
  std::string tools = had_path_ ? saved_path_ : "/usr/local/bin:/usr/bin:/bin";
  {
    // The stream sits in its own scope so the file is closed before chmod and before any child can
    // run it.
    std::ofstream out(where, std::ios::binary | std::ios::trunc);
    out << "#!/bin/sh\nPATH=" << sh_quote(tools) << "; export PATH\n" << body << "\n";
    if (!out) throw std::runtime_error("cannot write " + where.string());
  }
  ::chmod(where.c_str(), 0755);
  return where;
}

std::string record_args_to(const std::filesystem::path& file) {
  // For the arguments "a b" and "" the file ends as a, space, b, NUL, NUL. The ': >' empties it
  // first, so a second run replaces the record instead of appending to it.
  return ": > " + sh_quote(file.string()) + "\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> " +
         sh_quote(file.string()) + "; done\n";
}

std::vector<std::string> recorded_args(const std::filesystem::path& file) {
  std::string bytes = read_file(file);
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only NUL-terminated pieces count: bytes after the last NUL are dropped.
    if (bytes[i] != '\0') continue;
    args.push_back(bytes.substr(start, i - start));
    start = i + 1;
  }
  return args;
}

std::string sh_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // it's becomes 'it'\''s': close the quote, write an escaped quote, then reopen.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool wait_for_file(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kw::test
