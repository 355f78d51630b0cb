#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/gui_context.h"
#include "app/worker_types.h"

namespace kw {

struct DesktopApp;

inline constexpr const char* kNudgeTitle = "LocalSend devices nearby";
inline constexpr const char* kNudgeHint =
    "Enabling makes this computer visible to those devices on this Wi-Fi. File transfers only.";
inline constexpr const char* kNudgeLaterLabel = "Later";
inline constexpr const char* kNudgeNeverLabel = "Never ask again";
// The content width of the prompt window, in points.
inline constexpr float kNudgeContentWidth = 340.0f;
// The prompt comes back only after more than 14 days.
inline constexpr std::uint64_t kNudgeInterval = 1'209'601;

using WallClock = std::chrono::system_clock::time_point;

enum class NudgeChoice { Enable, Later, Never };

// Whole seconds since the Unix epoch (truncated); nothing before the epoch.
std::optional<std::uint64_t> wall_clock_seconds(WallClock now);

// What the due test reads from the cells.
struct NudgeSignals {
  bool reachable = false;
  std::string mode;
  std::uint64_t bridge_peer_count = 0;
  bool no_receiving_phone = false;  // the discovered peer list is empty
};

// The due rule: a reachable bridge in mode "probe" (exact bytes) that sees
// devices, no receiving phone, a clock at or after the epoch, and at least
// kNudgeInterval seconds since `last_prompt` (0 when it lies ahead).
bool nudge_due(const NudgeSignals& signals, std::uint64_t last_prompt,
               std::optional<std::uint64_t> now);

// The due rule on the app's cells (bridge first, then peers) and `now`.
bool prompt_is_due(const DesktopApp& app, WallClock now = std::chrono::system_clock::now());

// "{n} device{s} nearby can exchange files with LocalSend-compatible apps
// (HarmonyOS, Android)."
std::string nudge_count_text(std::uint64_t count);

// The state saved when the window closes with `choice` (nothing: the close
// button), answered at `now`.
NudgeState nudge_state_after(const NudgeState& state, std::optional<NudgeChoice> choice,
                             std::optional<std::uint64_t> now);

// The prompt window for one frame; on an answer or the close button it acts,
// closes and saves nudge.json.
void show_nudge_window(DesktopApp& app, GuiContext& gui, WallClock now = std::chrono::system_clock::now());
void draw_nudge_body(GuiContext& gui, std::uint64_t count, std::optional<NudgeChoice>& choice);
void draw_nudge_buttons(GuiContext& gui, std::optional<NudgeChoice>& choice);

// The per-frame step after the main column: the due test while the prompt is
// neither refused for good nor open, then the window while it is open.
void run_nudge_prompt(DesktopApp& app, GuiContext& gui, WallClock now = std::chrono::system_clock::now());

}  // namespace kw
