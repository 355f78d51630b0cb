#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kw {

inline constexpr const char* kRecentFilesTitle = "Recent files";
inline constexpr const char* kRecentFilesSubtitle = "Saved on this computer.";
inline constexpr const char* kNoFilesTitle = "No files yet";
inline constexpr const char* kNoFilesHint = "Accepted transfers will be listed here.";
inline constexpr const char* kOpenDownloadFolder = "Open download folder";
inline constexpr std::size_t kRecentFilesShown = 10;

// How many of `total` files get a row: the first ten.
std::size_t shown_file_count(std::size_t total);
// "+ {} more" for the files past the tenth; nothing for ten or fewer.
std::optional<std::string> more_files_line(std::size_t total);

}  // namespace kw
