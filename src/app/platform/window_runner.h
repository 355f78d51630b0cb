#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/gui_context.h"
#include "app/platform/images/rgba_image.h"

namespace kw {

// The options of the one native window.
struct WindowOptions {
  std::string app_id;  // Wayland app id / X11 window class
  int width = 0;       // inner size in points
  int height = 0;
  std::optional<RgbaImage> icon;
};

// The application object the runner drives: one update per frame.
class WindowApp {
 public:
  virtual ~WindowApp() = default;
  virtual void update(GuiContext& gui) = 0;
};

using CreateApp = std::function<std::unique_ptr<WindowApp>(GuiContext& gui)>;

// Opens the window titled `app_name` on SDL2 + OpenGL 3, calls `create_app`
// once before the first frame, then draws frames until the window is closed.
// Frames run when the FrameScheduler asks: on input, on exposure, by the
// time a worker's repaint request or the last frame asked for (a frame the
// window draws anyway by then serves a request, without waking it), and
// while the toolkit's layout settles; otherwise the thread sleeps. Input
// and settling frames come at most at the display's rate, each handling
// every event that came before it. A frame whose drawing is the same as the
// one on screen is not shown again, unless the window was exposed. Returns
// nothing when the window ran and was closed, or the reason it could not run.
std::optional<std::string> run_native_window(const std::string& app_name, const WindowOptions& options,
                                             CreateApp create_app);

}  // namespace kw
