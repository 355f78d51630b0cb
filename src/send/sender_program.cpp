/*
 * Picks the sender to run: the copy under HOME/.local/bin if stat finds anything there, otherwise
 * the bare name, left to a PATH lookup.
 */
#include "send/sender_program.h"

#include <sys/stat.h>

#include "common/unicode_env.h"

namespace kw {

std::string sender_program_for(const std::optional<std::string>& home) {
  std::string candidate = home.value_or("") + kSenderUnderHome;
  struct stat info {};
  if (::stat(candidate.c_str(), &info) == 0) return candidate;
  return kSenderName;
}

std::string sender_program() { return sender_program_for(unicode_env("HOME")); }

}  // namespace kw
