#pragma once

namespace kw {

struct DesktopApp;
struct GuiContext;

// One frame: copies the shared state, keeps the QR texture and the toast
// current, draws the central panel with the scrolling main column, runs the
// enable-receiving prompt and asks for the next frame within 2 s.
void desktop_app_update(DesktopApp& app, GuiContext& gui);

}  // namespace kw
