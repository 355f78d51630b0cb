#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace kw {

// How long a read waits: it gives up when the clipboard's owner is silent for
// `quiet`, and after `total` in all, so a slow or stuck owner holds the
// window only that long.
struct ClipboardReadLimits {
  std::chrono::milliseconds quiet{1000};
  std::chrono::milliseconds total{4000};
};

// The longest text a read takes, in UTF-8 bytes: what one hub clipboard
// entry is meant to hold. A longer text is not read at all (never cut).
inline constexpr std::size_t kClipboardReadMaxBytes = 16 * 1024 * 1024;

// A read whose owner has not answered yet: its connection, still waiting.
class UnansweredRead;

struct ClipboardRead {
  // UTF-8; "" when there is no owner or no text; nothing when the server or
  // the owner could not be reached in time, or the text is too long.
  std::optional<std::string> text;
  // Set when the owner may still be sending: it did not answer in time, or
  // its text was too long to take.
  std::shared_ptr<UnansweredRead> unanswered;
};

// The text of the CLIPBOARD selection, asked of its owner on a connection of
// its own to `display`, in the first form of UTF8_STRING,
// text/plain;charset=utf-8 and STRING (ISO 8859-1, converted) that the
// owner offers; large texts come in pieces. Never takes the selection,
// never looks at cut buffers or PRIMARY.
ClipboardRead read_x11_clipboard(const std::string& display, ClipboardReadLimits limits = {});

// Keeps an unanswered read's connection until the owner's late answer has
// come and been thrown away (within `limits`, or until `wake_fd` is
// readable), then closes it. An owner that answers late thus finds its
// requestor still there: some (xclip) end with an error otherwise, and the
// clipboard with them.
void await_late_answer(UnansweredRead& read, ClipboardReadLimits limits, int wake_fd);

}  // namespace kw
