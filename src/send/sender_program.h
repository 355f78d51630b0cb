#pragma once

#include <optional>
#include <string>

namespace kw {

inline constexpr const char* kSenderName = "kestorwillow-send";
inline constexpr const char* kSenderUnderHome = "/.local/bin/kestorwillow-send";

// HOME (empty when unset or not Unicode) + "/.local/bin/kestorwillow-send"
// when anything is at that path (links followed), else the bare
// "kestorwillow-send" for a PATH lookup.
std::string sender_program_for(const std::optional<std::string>& home);
// The same with HOME read now.
std::string sender_program();

}  // namespace kw
