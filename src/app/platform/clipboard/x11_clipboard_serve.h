#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "app/platform/clipboard/x11_link.h"
#include "common/thread_stop.h"

namespace kw {

// Texts longer than this are handed to other programs in pieces of this size.
inline constexpr std::size_t kClipboardPieceBytes = 256 * 1024;
// A requestor that stops taking pieces for this long is dropped.
inline constexpr std::chrono::milliseconds kClipboardPieceWait{10'000};

// What a serving thread gets: a link that already owns the CLIPBOARD
// selection since `owned_at`, and the text it serves.
struct ServeJob {
  std::unique_ptr<X11Link> link;
  xcb_timestamp_t owned_at = 0;
  std::string text;
  std::size_t piece_bytes = kClipboardPieceBytes;  // at most the server's request limit
  std::chrono::milliseconds piece_wait = kClipboardPieceWait;
  std::shared_ptr<ThreadStop> stop;  // tells the thread to end; marked finished at its end
};

// Answers other programs' requests for the text until another program (or
// the next write) takes the selection, then goes on with the transfers
// already begun until each has ended, its requestor has gone or fallen
// silent. Ends early when the connection breaks or `stop` says so; then
// closes the connection and marks `stop` finished.
void serve_x11_clipboard(ServeJob job);

}  // namespace kw
