/*
 * Builds the DesktopApp once the window exists and starts three detached worker threads. Each
 * worker captures copies of the cell pointer it writes to, plus the repaint hook or port it needs,
 * but never the app itself. The returned app can therefore be moved while the workers run.
 */
#include "app/desktop_app.h"

#include <imgui.h>

#include "app/platform/embedded_assets.h"
#include "app/platform/fonts/cjk_font.h"
#include "app/platform/images/png_image.h"
#include "app/widgets/visuals.h"
#include "bridge/bridge_poll.h"
#include "bridge/bridge_port.h"
#include "common/spawn_thread.h"
#include "discovery/peer_discovery.h"
#include "hub/hub_poll.h"


namespace kw {

namespace {

std::optional<TextureHandle> load_brand_logo(GuiContext& gui) {
  std::optional<RgbaImage> image = decode_png(kw_brand_png, kw_brand_png_size);
  // A failed decode or a missing texture store leaves the app without a logo.
  if (!image || gui.textures == nullptr) return std::nullopt;
  premultiply_in_linear_light(*image);
  return load_texture(*gui.textures, "brand", *image, TextureFilter::Linear);
}

void start_hub_worker(DesktopApp& app, GuiContext& gui) {
  spawn_detached([url = app.hub_url, cell = app.hub_cell, repaint = gui.repaint] {
    hub_poll_loop(url, cell, repaint);
  });
}

void start_peer_worker(DesktopApp& app) {
  spawn_detached([cell = app.peer_cell] { peer_discovery_worker(cell); });
}

void start_bridge_worker(DesktopApp& app, GuiContext& gui) {
  spawn_detached([cell = app.bridge_cell, repaint = gui.repaint, port = app.bridge_port] {
    bridge_status_poll_loop(cell, repaint, port);
  });
}

}  // namespace

DesktopApp desktop_app_new(GuiContext& gui, std::string hub_url) {
  DesktopApp app;
  app.hub_url = std::move(hub_url);
  if (gui.fonts != nullptr) install_fonts(*gui.fonts, kCjkFontPaths);
  install_visuals(ImGui::GetStyle());
  app.brand_logo = load_brand_logo(gui);
  // Each cell exists (with its initial value) before its worker starts.
  start_hub_worker(app, gui);
  start_peer_worker(app);
  // Read before the bridge worker starts, because the worker captures the port by value. Reading
  // it later would leave the worker on the default 5135.
  app.bridge_port = bridge_port_from_env();
  start_bridge_worker(app, gui);
  app.nudge = load_nudge_state();
  return app;
}

}  // namespace kw
