#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/clipboard/system_clipboard.h"
#include "app/platform/clipboard/x11_clipboard_read.h"
#include "app/platform/clipboard/x11_clipboard_serve.h"
#include "common/thread_stop.h"

namespace kw {

// The CLIPBOARD selection of an X server, each read or write on a
// connection of its own. A written text stays on the clipboard after the
// call: its connection goes to a serving thread that answers other
// programs until one of them takes the selection or the next write
// replaces it, and finishes the transfers already begun after that; all
// end when this object goes. A read whose owner is too slow gives up, and
// its connection waits for the late answer on a thread of its own.
class X11Clipboard final : public SystemClipboard {
 public:
  explicit X11Clipboard(std::string display, ClipboardReadLimits limits = {});
  ~X11Clipboard() override;
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  std::optional<std::string> read_text() override;
  bool write_text(const std::string& text) override;

  // Texts longer than this are handed over in pieces (tests make it large).
  void set_piece_bytes(std::size_t bytes) { piece_bytes_ = bytes; }
  // How long a transfer waits for its requestor (tests make it short).
  void set_piece_wait(std::chrono::milliseconds wait) { piece_wait_ = wait; }

 private:
  // A stop for a new thread; null when no wake descriptor could be made.
  static std::shared_ptr<ThreadStop> new_stop();
  // Starts `body` with its stop, kept here only as long as the thread holds
  // it: its wake descriptor closes with the thread's end.
  void start(std::shared_ptr<ThreadStop> stop, std::function<void(std::shared_ptr<ThreadStop>)> body);

  std::string display_;
  ClipboardReadLimits limits_;
  std::size_t piece_bytes_ = kClipboardPieceBytes;
  std::chrono::milliseconds piece_wait_ = kClipboardPieceWait;
  std::vector<std::weak_ptr<ThreadStop>> threads_;  // serving and awaiting
};

}  // namespace kw
