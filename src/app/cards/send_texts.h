#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/worker_types.h"

namespace kw {

inline constexpr const char* kSendTitle = "Send to a phone";
inline constexpr const char* kSendSubtitle = "Android Receive mode \u00b7 enter the code shown on the phone.";
inline constexpr const char* kNoPhoneTitle = "No receiving phone yet";
inline constexpr const char* kNoPhoneHint = "On Android, open KestorWillow and enable Receive mode.";
inline constexpr const char* kSendFileLabel = "Send file";

inline constexpr const char* kPickerCancelledToast = "File picker cancelled or zenity is not installed";
inline constexpr const char* kCodeCancelledToast = "Pairing cancelled";
inline constexpr const char* kWrongCodeToast = "Enter the 6-digit code shown on the phone";

// A peer row's second text: "{platform} · {short}".
std::string peer_detail_text(const DiscoveredPeer& peer);

// What a dialog printed, as text: ill-formed UTF-8 repaired with U+FFFD, then
// Unicode white space trimmed from both ends.
std::string dialog_answer(std::string_view output);

// The code check: exactly 6 bytes of UTF-8, nothing else looked at.
bool code_has_six_bytes(std::string_view code);

// The phone's name as zenity's entry dialog shows it written: its --text is
// plain text in which "_" marks a mnemonic and backslash sequences are
// expanded (no markup), so both are doubled.
std::string zenity_plain_text(std::string_view text);

// zenity's prompt for the code, with the phone's name (from the network)
// shown as written.
std::string code_prompt_argument(std::string_view phone_name);

// "http://{addr}:{port}".
std::string phone_hub_url(const DiscoveredPeer& peer);

// "Waiting for {name} to accept…".
std::string waiting_toast(std::string_view phone_name);

}  // namespace kw
