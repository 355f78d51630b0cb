/*
 * Counts the files past the shown limit and phrases them: 13 files give 10 rows and "+ 3 more".
 */
#include "app/cards/recent_files_texts.h"

#include <algorithm>

namespace kw {

std::size_t shown_file_count(std::size_t total) { return std::min(total, kRecentFilesShown); }

std::optional<std::string> more_files_line(std::size_t total) {
  if (total <= kRecentFilesShown) return std::nullopt;
  return "+ " + std::to_string(total - kRecentFilesShown) + " more";
}

}  // namespace kw
