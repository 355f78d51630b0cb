#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "hub/records.h"

namespace kw {

inline constexpr const char* kInboxTitle = "Waiting for you";
inline constexpr const char* kInboxSubtitle = "Nothing is written until you accept.";
inline constexpr const char* kNoSessionsTitle = "You're all caught up";
inline constexpr const char* kNoSessionsHint = "New transfers will appear here for approval.";
inline constexpr const char* kAcceptLabel = "Accept";
inline constexpr const char* kDeclineLabel = "Decline";

// A session lists this many of its files; the rest are counted.
inline constexpr std::size_t kListedSessionFiles = 4;

// "• {}  ·  {}": the file's path when the hub sent one (even empty), else its
// name, then its size.
std::string session_file_line(const FileMeta& file);

// "wants to send {} file{} · {}": every file counted, the hub's total size.
std::string session_summary_line(const Session& session);

// "+ {} more" for the files past the listed ones; nothing when all are listed.
std::optional<std::string> session_more_line(const Session& session);

}  // namespace kw
