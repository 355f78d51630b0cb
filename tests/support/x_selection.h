#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/test_process.h"
#include "support/xvfb_display.h"

namespace kw::test {

// xclip, in the foreground, as the owner of one selection of the display,
// serving `bytes` as `target` (xclip's default, UTF8_STRING, when empty).
// Ends when the object goes, or when another program takes the selection.
class XclipOwner {
 public:
  XclipOwner(const XvfbDisplay& display, const std::string& selection, const std::string& bytes,
             const std::string& target = "");
  ~XclipOwner();
  // True once the owner answers requests.
  bool ok() const { return ok_; }
  bool running() { return process_->running(); }
  void pause();   // SIGSTOP: it owns the selection but answers nothing
  void resume();  // SIGCONT

 private:
  TempDir dir_;
  std::unique_ptr<TestProcess> process_;
  bool ok_ = false;
};

// What `xclip -o` pastes from the selection (in `target` form when given);
// status 0 when an owner answered.
ToolResult paste(const XvfbDisplay& display, const std::string& selection, const std::string& target = "");

// Waits until pasting the selection gives `text` (or the time is up); the last paste.
std::string paste_until(const XvfbDisplay& display, const std::string& selection, const std::string& text,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

// One case of a table of texts.
struct NamedText {
  const char* what;
  std::string text;
};

// `size` bytes of well-formed many-line UTF-8 text with non-ASCII characters.
std::string sample_text(std::size_t size);

// Sets the root window's CUT_BUFFER0, the old way of sharing text.
void set_cut_buffer(const XvfbDisplay& display, const std::string& text);

}  // namespace kw::test
