#pragma once

// Readers of the hub's answer bodies. Each takes a whole body and returns the
// record(s) or a failure; a refused body yields no value at all. The rules
// (object and array forms, required keys, defaults, strict types) are those
// of the JSON layer's record reading (json/json_record_reader.h).

#include <string_view>
#include <vector>

#include "json/json_record_reader.h"
#include "hub/records.h"

namespace kw {

ReadResult<Pairing> read_pairing(std::string_view body);                      // "/api/pairing"
ReadResult<std::vector<Session>> read_session_list(std::string_view body);    // "/api/sessions"
ReadResult<std::vector<Trusted>> read_trusted_list(std::string_view body);    // "/api/trusted"
ReadResult<std::vector<NotificationView>> read_notification_list(std::string_view body);  // "/api/notifications"
ReadResult<ClipboardEntry> read_clipboard_entry(std::string_view body);       // "/api/clipboard"
ReadResult<std::vector<FileEntry>> read_file_entry_list(std::string_view body);  // "/api/files"

// A session's "files" value on its own: an array of FileMeta records. The
// session reader reads "files" in place with the same FileMeta fields.
ReadResult<std::vector<FileMeta>> read_file_meta_list(std::string_view value);

}  // namespace kw
