#pragma once

#include <chrono>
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
// programs until one of them takes the selection, the next write replaces
// it, or this object goes. A read whose owner is too slow gives up, and
// its connection waits for the late answer on a thread of its own.
class X11Clipboard final : public SystemClipboard {
 public:
  explicit X11Clipboard(std::string display, ClipboardReadLimits limits = {});
  ~X11Clipboard() override;
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  std::optional<std::string> read_text() override;
  bool write_text(const std::string& text) override;

  // Texts longer than this are handed over in pieces (tests make it small).
  void set_piece_bytes(std::size_t bytes) { piece_bytes_ = bytes; }

 private:
  void stop_serving();
  void await_in_background(std::shared_ptr<UnansweredRead> read);

  std::string display_;
  ClipboardReadLimits limits_;
  std::size_t piece_bytes_ = kClipboardPieceBytes;
  std::shared_ptr<ThreadStop> serving_;
  std::vector<std::shared_ptr<ThreadStop>> awaiting_;
};

}  // namespace kw
