/*
 * Reads the variable anew and returns it only when is_valid_utf8 accepts the whole value.
 */
#include "common/unicode_env.h"

#include <cstdlib>

#include "common/utf8.h"

namespace kw {

std::optional<std::string> unicode_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace kw
