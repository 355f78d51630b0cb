/*
 * Builds an ImGui context with no ini or log file, a fixed display size and a 60 Hz frame time,
 * loads the embedded fonts and the window's visuals, and points the GuiContext at the fonts,
 * textures and trace. frame first lets the font book update the atlas, then clears the per-frame
 * outputs and runs the body between NewFrame and Render; settle and click are made of repeated
 * frames.
 */
#include "support/headless_ui.h"

#include "app/platform/embedded_assets.h"
#include "app/widgets/visuals.h"

namespace kw::test {

HeadlessUi::HeadlessUi(ImVec2 display_size) : context_(ImGui::CreateContext()) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = display_size;
  io.DeltaTime = 1.0f / 60.0f;
  fonts_ = std::make_unique<FontBook>(FontBytes{kw_font_proportional, kw_font_proportional_size},
                                      FontBytes{kw_font_monospace, kw_font_monospace_size},
                                      FontBytes{kw_font_emoji, kw_font_emoji_size});
  // Each update bakes all that waits, so tests count rounds of baking, not a
  // machine's speed (a sanitizer build is many times slower); a test of the
  // budget sets its own.
  fonts_->set_bake_budget(std::chrono::hours(1));
  install_visuals(ImGui::GetStyle());
  gui_.fonts = fonts_.get();
  gui_.textures = &textures_;
  gui_.trace = &trace_;
}

HeadlessUi::~HeadlessUi() {
  ImGui::DestroyContext(context_);
}

void HeadlessUi::frame(const std::function<void()>& body) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  last_change_ = fonts_->update(*io.Fonts);
  if (last_change_.rebuilt) {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Reading the pixels makes ImGui build the atlas; the texture ID only needs to be non-null,
    // because nothing is uploaded.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
  }
  // These are cleared before each frame, so the trace, the clipboard output and next_frame_by
  // describe only the frame that just ran.
  trace_.items.clear();
  gui_.clipboard_output.reset();
  gui_.next_frame_by.reset();
  ImGui::NewFrame();
  body();
  ImGui::Render();
}

void HeadlessUi::settle(const std::function<void()>& body) {
  // Runs at most four frames and stops at the first frame that leaves no font rebuild pending.
  for (int i = 0; i < 4; ++i) {
    frame(body);
    if (!fonts_->needs_rebuild()) return;
  }
}

void HeadlessUi::set_mouse(ImVec2 pos, bool down) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = pos;
  io.MouseDown[0] = down;
}

// The press and the release fall on separate frames, because ImGui reports a button click on the
// frame of the release.
void HeadlessUi::click(ImVec2 pos, const std::function<void()>& body) {
  set_mouse(pos, false);
  frame(body);
  set_mouse(pos, true);
  frame(body);
  set_mouse(pos, false);
  frame(body);
}

}  // namespace kw::test
