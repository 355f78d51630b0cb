#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/cards/pairing_qr.h"
#include "app/gui_context.h"
#include "app/platform/texture.h"
#include "app/toast.h"
#include "app/worker_types.h"
#include "common/shared_cell.h"
#include "hub/hub_snapshot.h"

namespace kw {

// Everything the window keeps from one frame to the next.
struct DesktopApp {
  SharedCellPtr<HubSnapshot> hub_cell = make_shared_cell(HubSnapshot{});
  std::optional<PairingQr> pairing_qr;
  std::optional<TextureHandle> brand_logo;
  SharedCellPtr<std::vector<DiscoveredPeer>> peer_cell =
      make_shared_cell(std::vector<DiscoveredPeer>{});
  SharedCellPtr<BridgeStatus> bridge_cell = make_shared_cell(bridge_status_unreachable());
  // The hub snapshot the frames draw: a share of the cell's value, taken
  // again only when the cell has a new one (a full hub's copy costs more
  // than drawing it, and the value is never changed once stored).
  SharedCell<HubSnapshot>::Shared frame_snapshot;
  std::uint64_t frame_snapshot_version = 0;
  std::string hub_url;
  std::optional<Toast> toast;
  NudgeState nudge;
  std::uint16_t bridge_port = 5135;
  bool nudge_open = false;
};

// Builds the application object once the window exists, in this order: the
// CJK fallback font, the colours, the logo texture, the three cells and their
// workers, the bridge port, the saved prompt state.
DesktopApp desktop_app_new(GuiContext& gui, std::string hub_url);

// The CJK fallback font files, in the order they are tried.
inline constexpr const char* kCjkFontPaths[] = {
    "/usr/share/fonts/google-noto-sans-cjk-ttc/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
};

}  // namespace kw
