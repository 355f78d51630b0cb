#pragma once

// The enable-receiving prompt's state, kept from one run to the next in
// nudge.json under the user's configuration directory. Plain logic: no window.

#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

struct NudgeState {
  std::uint64_t last_prompt = 0;  // wall-clock seconds of the last answer; 0 = never
  bool never = false;             // "Never ask again"
  bool operator==(const NudgeState&) const = default;
};

// Where nudge.json lives: under XDG_CONFIG_HOME when set and valid Unicode
// (as is, even empty), else HOME + ".config", else "./.config"; then
// "kestorwillow/nudge.json". Reads the environment on every call.
std::string nudge_state_path();

// The state from nudge.json; the defaults when it is missing, unreadable or not
// a valid state. Never fails.
NudgeState load_nudge_state();

// Writes nudge.json, creating its directories; every failure is ignored.
void save_nudge_state(const NudgeState& state);

// The file's contents read into a state: an object with "last_prompt" and
// "never", or an array of at most two; any fault gives both defaults.
NudgeState parse_nudge_state(std::string_view bytes);

// The exact bytes saved: four lines, no final line feed.
std::string format_nudge_state(const NudgeState& state);

}  // namespace kw
