#pragma once

#include <imgui.h>

#include "app/desktop_app.h"
#include "app/widgets/widget_trace.h"
#include "hub/hub_snapshot.h"
#include "support/headless_ui.h"

namespace kw::test {

// The whole window's per-frame update, headless, on a display tall enough
// for every card to be on screen, with a hub snapshot put in the app's cell.
class WindowFrames {
 public:
  explicit WindowFrames(ImVec2 display_size = ImVec2(880.0f, 4000.0f));

  DesktopApp& app() { return app_; }
  HeadlessUi& ui() { return ui_; }
  const WidgetTrace& trace() const { return ui_.trace(); }

  // Frames with `snapshot` until the fonts have every character; the last one's trace.
  const WidgetTrace& draw(const HubSnapshot& snapshot);
  // One more frame of the current snapshot.
  const WidgetTrace& frame();
  // Clicks the middle of `item`: the action runs in the last of three frames.
  void click(const TraceItem& item);

 private:
  HeadlessUi ui_;
  DesktopApp app_;
};

}  // namespace kw::test
