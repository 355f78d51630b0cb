#include <curl/curl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "app/platform/embedded_assets.h"
#include "app/platform/images/png_image.h"
#include "app/platform/window_runner.h"
#include "hub/hub_base_url.h"

namespace {

class DesktopWindowApp : public kw::WindowApp {
 public:
  DesktopWindowApp(kw::GuiContext& gui, std::string hub_url) : app_(kw::desktop_app_new(gui, std::move(hub_url))) {}
  void update(kw::GuiContext& gui) override { kw::desktop_app_update(app_, gui); }

 private:
  kw::DesktopApp app_;
};

}  // namespace

int main() {
  // Blocks of a few hundred KiB (the QR image, poll bodies, glyph tables)
  // come and go with every poll. glibc raises its mmap threshold past each
  // one freed, so they move into the heap, and the small long-lived blocks
  // set between them keep the heap from shrinking: RSS creeps up by MBs.
  // Fixed at glibc's own starting value, such blocks keep maps of their own.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Mesa's software renderer takes a few MB from the heap for every frame it
  // shows and gives them back; trimmed each time (glibc's 128 KiB), the heap
  // shrinks and grows again per frame, and each shrink flushes the TLBs of
  // every CPU the renderer's threads ran on: a fifth of the GUI thread's time
  // while the mouse moves. Kept up to 4 MiB, the same memory serves each frame.
  mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
  // Before any thread: libcurl's global set-up is not thread-safe.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::string hub_url = kw::hub_base_url_from_env();

  kw::WindowOptions options;
  options.app_id = "kestorwillow";
  options.width = 880;
  options.height = 960;
  options.icon = kw::decode_png(kw_brand_png, kw_brand_png_size);

  auto create_app = [url = std::move(hub_url)](kw::GuiContext& gui) -> std::unique_ptr<kw::WindowApp> {
    return std::make_unique<DesktopWindowApp>(gui, url);
  };
  std::optional<std::string> error = kw::run_native_window("KestorWillow", options, create_app);
  if (error) std::fprintf(stderr, "KestorWillow receiver failed: %s\n", error->c_str());

  // The workers are detached and never stopped: end the process here, so
  // none of them runs into globals being destroyed.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}
