/*
 * Persists the prompt state as a small JSON file. The path is built from the environment on each
 * call. Loading reads the whole file and falls back to the defaults. Saving creates the directory
 * and then overwrites the file, dropping any error.
 */
#include "app/prompt/nudge_state.h"

#include <cerrno>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "common/unicode_env.h"
#include "json/json_record_reader.h"

namespace kw {
namespace {

constexpr JsonField kNudgeFields[] = {
    json_field<&NudgeState::last_prompt>("last_prompt"),
    json_field<&NudgeState::never>("never"),
};
constexpr auto kNudge = json_record<NudgeState>("struct NudgeState", kNudgeFields);

// One "/" between parts, only when the left part is non-empty and lacks one.
std::string join_path(std::string left, std::string_view right) {
  if (!left.empty() && left.back() != '/') left += '/';
  left += right;
  return left;
}

std::optional<std::string> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  // Reads in 4096-byte chunks until end of file; an EINTR only retries the read.
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;  // a directory in the file's place ends here
    }
  }
  ::close(fd);
  return bytes;
}

void write_whole_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  // A short write leaves the rest in `bytes` for the next pass; any failure other than EINTR
  // stops, keeping what was written so far.
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  ::close(fd);
}

}  // namespace

std::string nudge_state_path() {
  std::string base;
  if (auto config = unicode_env("XDG_CONFIG_HOME")) {
    base = std::move(*config);
  } else if (auto home = unicode_env("HOME")) {
    base = join_path(std::move(*home), ".config");
  } else {
    // With neither variable set, the path is relative to the working directory:
    // ./.config/kestorwillow/nudge.json.
    base = join_path(".", ".config");
  }
  // For example, XDG_CONFIG_HOME=/cfg gives /cfg/kestorwillow/nudge.json, and an empty one gives
  // kestorwillow/nudge.json, because join_path adds no slash to an empty left part.
  return join_path(join_path(std::move(base), "kestorwillow"), "nudge.json");
}

NudgeState parse_nudge_state(std::string_view bytes) {
  // An empty result from the record reader becomes the default state.
  return read_json_record(bytes, kNudge).value.value_or(NudgeState{});
}

std::string format_nudge_state(const NudgeState& state) {
  return "{\n  \"last_prompt\": " + std::to_string(state.last_prompt) + ",\n  \"never\": " +
         (state.never ? "true" : "false") + "\n}";
}

NudgeState load_nudge_state() {
  const auto bytes = read_whole_file(nudge_state_path());
  return bytes ? parse_nudge_state(*bytes) : NudgeState{};
}

void save_nudge_state(const NudgeState& state) {
  const std::string path = nudge_state_path();
  std::error_code ignored;
  // Directory errors land in `ignored`; if the directory is still missing, the write then fails
  // quietly on its own.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  write_whole_file(path, format_nudge_state(state));
}

}  // namespace kw
