/*
 * Returns an environment variable only when it decodes fully as well-formed UTF-8.
 */
#include "common/env_text.h"

#include <cstdlib>

#include "common/utf8_decode.h"

namespace kw {

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  for (std::size_t pos = 0; pos < text.size();) {
    bool ok = true;
    next_code_point(text, pos, &ok);
    // A single ill-formed sequence rejects the whole value, which is never repaired.
    if (!ok) return std::nullopt;
  }
  return text;
}

}  // namespace kw
