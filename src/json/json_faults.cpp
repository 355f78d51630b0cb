/*
 * Turns a byte offset into a one-based line and column for fault messages; lines are counted by
 * the line feeds before the offset, and columns in bytes, not characters.
 */
#include "json/json_faults.h"

#include <algorithm>

namespace kw::json_detail {

std::string describe_fault(std::string_view body, std::string_view what, std::size_t offset) {
  offset = std::min(offset, body.size());
  const std::string_view before = body.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return std::string(what) + " at line " + std::to_string(line) + ", column " +
         std::to_string(offset - line_start + 1);
}

}  // namespace kw::json_detail
