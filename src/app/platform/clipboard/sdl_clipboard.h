#pragma once

#include "app/platform/clipboard/system_clipboard.h"

namespace kw {

// The system clipboard through SDL's video subsystem, which must be running
// on the calling thread's display connection (the GUI thread). Without it
// the clipboard counts as unreachable.
class SdlClipboard final : public SystemClipboard {
 public:
  std::optional<std::string> read_text() override;
  bool write_text(const std::string& text) override;
};

}  // namespace kw
