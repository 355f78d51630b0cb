#include "app/cards/pairing_qr.h"

#include "app/desktop_app.h"
#include "app/platform/images/qr_image.h"

namespace kw {

void update_pairing_qr(DesktopApp& app, const HubSnapshot& snapshot, GuiContext& gui) {
  if (!snapshot.pairing) return;
  const std::string& link = snapshot.pairing->pairUrl;
  if (app.pairing_qr && app.pairing_qr->url == link) return;
  std::optional<RgbaImage> image = qr_image_for(link);
  if (!image || gui.textures == nullptr) return;
  PairingQr next{link, load_texture(*gui.textures, "pairing-qr", *image, TextureFilter::Nearest)};
  app.pairing_qr = std::move(next);  // the old texture goes here, after the new one exists
}

}  // namespace kw
