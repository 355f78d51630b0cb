#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/gui_context.h"
#include "hub/records.h"

namespace kw {

struct DesktopApp;
class Row;
class SystemClipboard;

inline constexpr const char* kClipboardTitle = "Shared clipboard";
inline constexpr const char* kClipboardSubtitle = "Text disappears when KestorWillow closes.";
inline constexpr const char* kNoClipboardTitle = "No clipboard text";
inline constexpr const char* kNoClipboardHint = "Send text from a phone or use \u201cSend current\u201d.";
inline constexpr const char* kClearClipboardButton = "Clear";
inline constexpr const char* kCopyClipboardButton = "Copy";
inline constexpr const char* kSendClipboardButton = "Send current";
inline constexpr const char* kClipboardClearedToast = "Clipboard cleared";
inline constexpr const char* kCopiedToast = "Copied to this computer";
inline constexpr const char* kNoLocalClipboardToast = "Cannot access the local clipboard";
inline constexpr const char* kLocalClipboardEmptyToast = "Local clipboard is empty";
inline constexpr const char* kClipboardSentToast = "Clipboard sent";
inline constexpr float kClipboardTextMaxHeight = 110.0f;

// The wall clock in milliseconds since the Unix epoch (truncated); nothing
// when it reads before the epoch.
std::optional<std::uint64_t> wall_clock_ms();

// The number of code points in UTF-8 text.
std::size_t code_point_count(std::string_view utf8);

// "From {source} · {n} chars" and, when the entry's time is known, " · {age}"
// in whole seconds below a minute, else in whole minutes. An entry from the
// future, or a clock before the epoch, is 0 s old.
std::string clipboard_info_line(const ClipboardEntry& entry, std::optional<std::uint64_t> now_ms);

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
