#include "app/desktop_app_update.h"

#include <imgui.h>

#include "app/desktop_app.h"
#include "app/main_column.h"
#include "app/prompt/nudge_prompt.h"
#include "app/toast.h"
#include "app/widgets/layout_scopes.h"
#include "app/widgets/palette.h"
#include "app/widgets/visuals.h"

namespace kw {

namespace {

constexpr std::chrono::milliseconds kMaxFrameGap{2000};

// One window over the whole display: the central panel and its vertical
// scroll area, with no margins, rounding or border.
bool begin_central_panel() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_vec4(SURFACE_SOFT));
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus;
  bool open = ImGui::Begin("##central", nullptr, flags);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  return open;
}

}  // namespace

void desktop_app_update(DesktopApp& app, GuiContext& gui) {
  app.hub_cell->refresh(app.frame_snapshot, app.frame_snapshot_version);
  const HubSnapshot& snapshot = *app.frame_snapshot;
  update_pairing_qr(app, snapshot, gui);
  std::optional<std::string> toast_text = expire_toast(app);
  std::optional<ImTextureID> logo;
  if (app.brand_logo) logo = app.brand_logo->id();
  std::optional<ImTextureID> qr;
  if (app.pairing_qr) qr = app.pairing_qr->texture.id();
  std::string hub_url = app.hub_url;
  std::vector<DiscoveredPeer> peers = app.peer_cell->copy();

  if (begin_central_panel()) {
    add_space(22.0f);
    draw_content_margins(gui, ColumnInputs{toast_text, snapshot, logo, qr, app, peers, hub_url});
  }
  ImGui::End();

  run_nudge_prompt(app, gui);

  gui.request_repaint_within(kMaxFrameGap);
  // The toast goes in the first frame at or after its end, not at the next
  // frame that comes anyway.
  if (app.toast) gui.request_frame_by(toast_end(*app.toast));
}

}  // namespace kw
