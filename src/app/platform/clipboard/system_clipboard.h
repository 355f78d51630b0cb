#pragma once

#include <optional>
#include <string>

namespace kw {

// The desktop's clipboard selection (the one copy and paste use, never the
// primary selection), text only. Each call is one whole access: it reaches
// the clipboard afresh and reads or writes once; only a written text may be
// kept, to be handed to other programs until one of them takes the clipboard.
class SystemClipboard {
 public:
  virtual ~SystemClipboard() = default;
  // The clipboard's text; nothing when the clipboard cannot be reached or
  // read. A clipboard without text reads as "".
  virtual std::optional<std::string> read_text() = 0;
  // Makes `text` the clipboard's text without waiting for another program to
  // take it; false when the clipboard cannot be reached or written.
  virtual bool write_text(const std::string& text) = 0;
};

}  // namespace kw
