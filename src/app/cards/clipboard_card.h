#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/cards/clipboard_texts.h"
#include "app/gui_context.h"
#include "hub/records.h"

namespace kw {

struct DesktopApp;
class Row;
class SystemClipboard;

inline constexpr float kClipboardTextMaxHeight = 110.0f;

// The wall clock in milliseconds since the Unix epoch (truncated); nothing
// when it reads before the epoch.
std::optional<std::uint64_t> wall_clock_ms();

// The three actions, each setting its toast. `clipboard` may be null: no
// clipboard can be reached.
void clear_shared_clipboard(DesktopApp& app);
void copy_entry_to_clipboard(DesktopApp& app, SystemClipboard* clipboard, const ClipboardEntry& entry);
void send_current_clipboard(DesktopApp& app, SystemClipboard* clipboard);

// The whole card: heading with the three buttons, then the empty state or
// the info line and the text box.
void draw_clipboard_card(GuiContext& gui, DesktopApp& app, const ClipboardEntry& entry);
void draw_clipboard_header(GuiContext& gui, DesktopApp& app, const ClipboardEntry& entry);
// Placed into the header row from its right edge: Clear, Copy, Send current.
void draw_clipboard_buttons(GuiContext& gui, Row& row, DesktopApp& app, const ClipboardEntry& entry);

}  // namespace kw
