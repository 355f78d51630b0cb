#pragma once

#include <string>

#include "app/platform/texture.h"
#include "hub/hub_snapshot.h"

namespace kw {

struct DesktopApp;
struct GuiContext;

// The pairing link and the texture "pairing-qr" that shows its QR code.
struct PairingQr {
  std::string url;
  TextureHandle texture;
};

// Keeps `app.pairing_qr` showing the snapshot's pairing link: a new texture
// only when the link changes (the old one is released after the new one
// exists); nothing when there is no pairing or the link does not encode.
void update_pairing_qr(DesktopApp& app, const HubSnapshot& snapshot, GuiContext& gui);

}  // namespace kw
