/*
 * Drives the whole window headless: the hub snapshot goes into the app's cell, then
 * desktop_app_update runs on the headless UI.
 */
#include "support/window_frames.h"

#include "app/desktop_app_update.h"

namespace kw::test {

WindowFrames::WindowFrames(ImVec2 display_size) : ui_(display_size) {}

const WidgetTrace& WindowFrames::draw(const HubSnapshot& snapshot) {
  // The snapshot is replaced before settling, so every settled frame draws it.
  app_.hub_cell->replace(snapshot);
  ui_.settle([&] { desktop_app_update(app_, ui_.gui()); });
  return ui_.trace();
}

const WidgetTrace& WindowFrames::frame() {
  ui_.frame([&] { desktop_app_update(app_, ui_.gui()); });
  return ui_.trace();
}

void WindowFrames::click(const TraceItem& item) {
  ui_.click(centre(item), [&] { desktop_app_update(app_, ui_.gui()); });
}

}  // namespace kw::test
