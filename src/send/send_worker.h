#pragma once

#include <string>
#include <string_view>

namespace kw {

// The device name as notification servers show it: their body text is read
// as a small markup language, so "&", "<" and ">" become entities and the
// name shows as written instead of adding markup of its own.
std::string escape_notification_markup(std::string_view text);

// "Sent to {name}" or "Send to {name} failed", the name escaped as above.
std::string send_outcome_message(bool sent, std::string_view device_name);

// Body of one detached thread per send: runs the companion sender
// `program --hub <hub_url> --code <code> <file_path>` with its output drained
// and discarded, then tells the user through notify-send whether it exited
// with status 0. Blocks until both programs have ended; no time limit.
void send_file_to_phone_worker(std::string program, std::string hub_url, std::string code,
                               std::string file_path, std::string device_name);

}  // namespace kw
