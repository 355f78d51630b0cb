/*
 * Decides each frame whether to show the enable-receiving prompt, and draws it. run_nudge_prompt
 * opens it when the due rule holds on the bridge and peer cells. show_nudge_window draws it until
 * a button or the close box answers. It then enables receiving if asked, closes the prompt and
 * saves the new state.
 */
#include "app/prompt/nudge_prompt.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/cards/bridge_texts.h"
#include "app/desktop_app.h"
#include "app/prompt/enable_bridge_receiving.h"
#include "app/prompt/nudge_state.h"
#include "app/text/plural.h"
#include "app/widgets/buttons.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"

namespace kw {

std::optional<std::uint64_t> wall_clock_seconds(WallClock now) {
  auto since = now.time_since_epoch();
  // A clock set before 1970 gives no time, which keeps the nudge from being due.
  if (since.count() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

bool nudge_due(const NudgeSignals& signals, std::uint64_t last_prompt,
               std::optional<std::uint64_t> now) {
  if (!signals.reachable || signals.mode != "probe" || signals.bridge_peer_count == 0) return false;
  if (!signals.no_receiving_phone || !now) return false;
  // A last prompt in the future counts as zero elapsed, so a clock set back makes the prompt wait
  // instead of wrapping; for example, now 100 and last 500 give 0. Since 14 days is 1,209,600
  // seconds, the prompt is due from 14 days and one second on.
  std::uint64_t elapsed = *now > last_prompt ? *now - last_prompt : 0;
  return elapsed >= kNudgeInterval;
}

bool prompt_is_due(const DesktopApp& app, WallClock now) {
  NudgeSignals signals = app.bridge_cell->read([](const BridgeStatus& status) {
    NudgeSignals s;
    s.reachable = status.reachable;
    s.mode = status.mode;
    s.bridge_peer_count = status.peer_count;
    return s;
  });
  signals.no_receiving_phone =
      app.peer_cell->read([](const std::vector<DiscoveredPeer>& peers) { return peers.empty(); });
  return nudge_due(signals, app.nudge.last_prompt, wall_clock_seconds(now));
}

std::string nudge_count_text(std::uint64_t count) {
  return std::to_string(count) + " device" + std::string(plural_s(count)) +
         " nearby can exchange files with LocalSend-compatible apps (HarmonyOS, Android).";
}

NudgeState nudge_state_after(const NudgeState& state, std::optional<NudgeChoice> choice,
                             std::optional<std::uint64_t> now) {
  NudgeState next = state;
  // Only Never sets the flag; Enable, Later or the close box each clear it and restart the
  // interval from now.
  next.never = choice == NudgeChoice::Never;
  // Without a usable clock the last prompt becomes 0, so the prompt is due again as soon as the
  // clock reads a time after the epoch.
  next.last_prompt = now.value_or(0);
  return next;
}

void draw_nudge_buttons(GuiContext& gui, std::optional<NudgeChoice>& choice) {
  if (default_button(gui, kEnableReceivingLabel)) choice = NudgeChoice::Enable;
  ImGui::SameLine();
  if (default_button(gui, kNudgeLaterLabel)) choice = NudgeChoice::Later;
  ImGui::SameLine();
  if (default_button(gui, kNudgeNeverLabel)) choice = NudgeChoice::Never;
}

void draw_nudge_body(GuiContext& gui, std::uint64_t count, std::optional<NudgeChoice>& choice) {
  label(gui, nudge_count_text(count));
  add_space(6.0f);
  label(gui, kNudgeHint, TextStyle{.size = kBodyTextSize, .color = TEXT_MUTED});
  add_space(10.0f);
  ImGui::BeginGroup();
  draw_nudge_buttons(gui, choice);
  ImGui::EndGroup();
}

namespace {

// Keeps the whole window on the display, also while it is dragged.
void keep_on_display(const char* title) {
  ImGuiWindow* window = ImGui::FindWindowByName(title);
  if (window == nullptr) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImVec2 lo = viewport->Pos;
  ImVec2 hi(viewport->Pos.x + viewport->Size.x - window->Size.x,
            viewport->Pos.y + viewport->Size.y - window->Size.y);
  // Clamps the position into [lo, hi] on each axis. A window larger than the viewport gets lo,
  // keeping its top-left corner on screen, because max is applied last.
  ImVec2 pos(std::max(lo.x, std::min(window->Pos.x, hi.x)), std::max(lo.y, std::min(window->Pos.y, hi.y)));
  // Setting the position only on a change leaves ordinary dragging to ImGui.
  if (pos.x != window->Pos.x || pos.y != window->Pos.y) ImGui::SetNextWindowPos(pos);
}

}  // namespace

void show_nudge_window(DesktopApp& app, GuiContext& gui, WallClock now) {
  const std::uint64_t count = app.bridge_cell->read([](const BridgeStatus& s) { return s.peer_count; });
  std::optional<NudgeChoice> choice;
  bool open = true;

  keep_on_display(kNudgeTitle);
  // A fixed width; a zero height lets the window fit its content every frame.
  ImGui::SetNextWindowSize(ImVec2(kNudgeContentWidth + 2 * ImGui::GetStyle().WindowPadding.x, 0.0f),
                           ImGuiCond_Always);
  constexpr ImGuiWindowFlags flags =
      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin(kNudgeTitle, &open, flags)) draw_nudge_body(gui, count, choice);
  ImGui::End();

  // With nothing chosen and the close box untouched, the prompt stays open for the next frame.
  if (!choice && open) return;
  if (choice == NudgeChoice::Enable) enable_bridge_receiving(app);
  app.nudge_open = false;
  // The close box reaches here with no choice and is saved the same way as Later.
  app.nudge = nudge_state_after(app.nudge, choice, wall_clock_seconds(now));
  save_nudge_state(app.nudge);
}

void run_nudge_prompt(DesktopApp& app, GuiContext& gui, WallClock now) {
  // Once the prompt is open, the due test is not run again until it closes, so it stays up even if
  // the bridge stops seeing devices.
  if (!app.nudge.never && !app.nudge_open && prompt_is_due(app, now)) app.nudge_open = true;
  if (app.nudge_open) show_nudge_window(app, gui, now);
}

}  // namespace kw
