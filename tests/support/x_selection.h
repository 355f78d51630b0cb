#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// What a reader of our own got for one target of the CLIPBOARD selection.
struct SelectionReply {
  bool answered = false;  // false: refused, or no answer in time
  std::string type;       // the reply's type (the pieces' type for INCR)
  int format = 0;
  std::string bytes;
  bool incr = false;                // came in pieces
  std::size_t announced = 0;        // the size an INCR transfer announced
  std::vector<std::size_t> pieces;  // each piece's size, the empty last one included
  bool ended = false;               // got the empty last piece (or a whole reply)
};

// Asks the CLIPBOARD owner for `target` on a connection of its own, as a
// requestor that takes each INCR piece `pause` after it came; `progress`
// (when set) hears the bytes taken so far after each piece. Gives up when
// the owner is silent for `silence`.
SelectionReply read_selection(const XvfbDisplay& display, const std::string& target,
                              std::chrono::milliseconds pause = std::chrono::milliseconds(0),
                              const std::function<void(std::size_t)>& progress = {},
                              std::chrono::milliseconds silence = std::chrono::seconds(15));

// Asks for several targets at once by MULTIPLE: for each target, its reply
// (not answered where the owner refused it). Nothing when the owner
// refused MULTIPLE itself.
std::optional<std::vector<SelectionReply>> read_multiple(const XvfbDisplay& display,
                                                         const std::vector<std::string>& targets);

// The names of the atoms a TARGETS reply lists.
std::vector<std::string> atom_names(const XvfbDisplay& display, const SelectionReply& targets_reply);

// A CLIPBOARD owner of our own on a thread, for what xclip cannot do: it
// answers after a delay, types its replies as told, and sends INCR pieces
// at a pace.
struct OwnerForm {
  std::string target;
  std::string bytes;
  std::string type;  // the reply's type; "": the target
};
struct OwnerScript {
  std::vector<OwnerForm> forms;  // what TARGETS lists, in order
  std::chrono::milliseconds answer_delay{0};  // before each answer
  std::size_t piece_bytes = 0;                // 0: one reply; else INCR in pieces of this size
  std::chrono::milliseconds piece_delay{0};   // before each piece
  std::size_t announced = 0;                  // the INCR size announced; 0: the real one
};

class ScriptedOwner {
 public:
  ScriptedOwner(const XvfbDisplay& display, OwnerScript script);
  ~ScriptedOwner();
  bool ok() const { return ok_; }
  // How many text replies it began (whole or announced).
  int replies() const { return replies_.load(); }

 private:
  void run(std::string display);
  OwnerScript script_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::atomic<int> replies_{0};
  bool ok_ = false;
  std::thread thread_;
};

// Watches an X window of another program for its end (the end of its
// connection). Window ids come back with new connections, so asking later
// whether an id exists would not tell.
class WindowWatch {
 public:
  WindowWatch(const XvfbDisplay& display, std::uint32_t window);
  ~WindowWatch();
  // Whether the window is gone, waiting up to `wait` for it.
  bool gone(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

 private:
  struct Link;
  std::unique_ptr<Link> link_;
  std::uint32_t window_;
  bool gone_ = false;
};

// The window that owns the CLIPBOARD selection now (0: none).
std::uint32_t clipboard_owner(const XvfbDisplay& display);

}  // namespace kw::test
