#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw {

// The hub's records, as its JSON answers carry them. Fields are in declared
// order, which is also their position in the array form.

struct Pairing {
  std::string name;
  std::string platform;
  std::string pairCode;
  std::string pairUrl;
  std::string downloadDir;
  bool operator==(const Pairing&) const = default;
};

struct FileMeta {
  std::string name;
  std::uint64_t size = 0;
  std::optional<std::string> path;  // absent, present-empty or present
  bool operator==(const FileMeta&) const = default;
};

struct Session {
  std::string sessionId;
  std::string sender;
  std::vector<FileMeta> files;
  std::uint64_t totalSize = 0;
  bool operator==(const Session&) const = default;
};

struct Trusted {
  std::string id;
  std::string name;
  std::string platform;
  bool operator==(const Trusted&) const = default;
};

struct NotificationView {
  std::string app;
  std::string title;
  std::string text;
  bool operator==(const NotificationView&) const = default;
};

struct ClipboardEntry {
  std::string text;
  std::string source;
  std::uint64_t updatedAt = 0;  // ms since the epoch; 0: unknown
  bool operator==(const ClipboardEntry&) const = default;
};

struct FileEntry {
  std::string path;
  std::uint64_t size = 0;
  bool operator==(const FileEntry&) const = default;
};

}  // namespace kw
