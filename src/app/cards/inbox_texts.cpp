/*
 * Builds the text lines of an inbox session: one line per listed file, the summary, and the count
 * of unlisted files.
 */
#include "app/cards/inbox_texts.h"

#include "app/text/human_size.h"

namespace kw {

std::string session_file_line(const FileMeta& file) {
  const std::string& shown = file.path ? *file.path : file.name;
  return "\u2022 " + shown + "  \u00b7  " + human_size(file.size);
}

std::string session_summary_line(const Session& session) {
  std::size_t count = session.files.size();
  return "wants to send " + std::to_string(count) + " file" + (count == 1 ? "" : "s") + " \u00b7 " +
         human_size(session.totalSize);
}

std::optional<std::string> session_more_line(const Session& session) {
  // Four files or fewer are all listed and give nothing; six files give "+ 2 more".
  if (session.files.size() <= kListedSessionFiles) return std::nullopt;
  return "+ " + std::to_string(session.files.size() - kListedSessionFiles) + " more";
}

}  // namespace kw
