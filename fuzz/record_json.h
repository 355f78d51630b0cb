#pragma once

// The hub records written back as JSON, in either form, so a fuzz target can
// check that what a reader returned reads back to the same record. dump()
// throws on text that is not valid UTF-8: a reader must never return any.

#include <nlohmann/json.hpp>

#include <vector>

#include "hub/records.h"

namespace kw::fuzz {

enum class Form { Object, Array };

inline nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

inline nlohmann::json to_json(const Pairing& p, Form form) {
  if (form == Form::Array) return {p.name, p.platform, p.pairCode, p.pairUrl, p.downloadDir};
  return {{"name", p.name}, {"platform", p.platform}, {"pairCode", p.pairCode},
          {"pairUrl", p.pairUrl}, {"downloadDir", p.downloadDir}};
}

inline nlohmann::json to_json(const FileMeta& f, Form form) {
  if (form == Form::Array) return {f.name, f.size, optional_text(f.path)};
  return {{"name", f.name}, {"size", f.size}, {"path", optional_text(f.path)}};
}

template <typename R>
nlohmann::json to_json(const std::vector<R>& list, Form form) {
  nlohmann::json out = nlohmann::json::array();
  for (const R& r : list) out.push_back(to_json(r, form));
  return out;
}

inline nlohmann::json to_json(const Session& s, Form form) {
  if (form == Form::Array) return {s.sessionId, s.sender, to_json(s.files, form), s.totalSize};
  return {{"sessionId", s.sessionId}, {"sender", s.sender}, {"files", to_json(s.files, form)},
          {"totalSize", s.totalSize}};
}

inline nlohmann::json to_json(const Trusted& t, Form form) {
  if (form == Form::Array) return {t.id, t.name, t.platform};
  return {{"id", t.id}, {"name", t.name}, {"platform", t.platform}};
}

inline nlohmann::json to_json(const NotificationView& n, Form form) {
  if (form == Form::Array) return {n.app, n.title, n.text};
  return {{"app", n.app}, {"title", n.title}, {"text", n.text}};
}

inline nlohmann::json to_json(const ClipboardEntry& c, Form form) {
  if (form == Form::Array) return {c.text, c.source, c.updatedAt};
  return {{"text", c.text}, {"source", c.source}, {"updatedAt", c.updatedAt}};
}

inline nlohmann::json to_json(const FileEntry& f, Form form) {
  if (form == Form::Array) return {f.path, f.size};
  return {{"path", f.path}, {"size", f.size}};
}

}  // namespace kw::fuzz
