#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hub/records.h"

namespace kw {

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

// The number of code points in UTF-8 text.
std::size_t code_point_count(std::string_view utf8);

// "From {source} · {n} chars" and, when the entry's time is known, " · {age}"
// in whole seconds below a minute, else in whole minutes. An entry from the
// future, or a clock before the epoch, is 0 s old.
std::string clipboard_info_line(const ClipboardEntry& entry, std::optional<std::uint64_t> now_ms);
// Its two parts: "From {source} · {n} chars", which changes only with the
// entry, and the age (empty when the entry's time is unknown).
std::string clipboard_info_head(const ClipboardEntry& entry);
std::string clipboard_age_suffix(const ClipboardEntry& entry, std::optional<std::uint64_t> now_ms);

}  // namespace kw
