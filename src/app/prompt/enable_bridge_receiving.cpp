/*
 * Copies the port before spawning, so the detached worker reads no app field later, and sets the
 * toast without waiting.
 */
#include "app/prompt/enable_bridge_receiving.h"

#include "app/cards/bridge_texts.h"
#include "app/desktop_app.h"
#include "app/toast.h"
#include "bridge/bridge_receive_mode.h"
#include "common/spawn_thread.h"

namespace kw {

void enable_bridge_receiving(DesktopApp& app) {
  std::uint16_t port = app.bridge_port;
  spawn_detached([port] { enable_bridge_receiving_worker(port); });
  set_toast(app, kReceivingEnabledToast);
}

}  // namespace kw
