/*
 * Draws the bridge card from one snapshot of the bridge cell turned into content: a down state
 * when the bridge is not running, otherwise the status line, a probe hint with an optional enable
 * button, and an auto-accept warning.
 */
#include "app/cards/bridge_card.h"

#include "app/cards/bridge_texts.h"
#include "app/desktop_app.h"
#include "app/widgets/buttons.h"
#include "app/widgets/card_chrome.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"

namespace kw {

bool draw_bridge_card(GuiContext& gui, DesktopApp& app) {
  // Copied whole under the lock; nothing below holds it.
  const BridgeCardContent content = bridge_card_content(app.bridge_cell->copy());
  // Written only inside the card body and returned after card_frame.
  bool clicked = false;
  card_frame(gui, [&] {
    draw_section_header(gui, kBridgeTitle, kBridgeSubtitle);
    add_space(8.0f);
    if (!content.running) {
      draw_empty_state(gui, kBridgeDownTitle, kBridgeDownHint);
      // Returns from the lambda alone, so the down state draws nothing more and the result stays
      // false.
      return;
    }
    label(gui, content.status_line, TextStyle{.size = kBodyTextSize, .color = TEXT_DARK, .strong = true});
    if (content.probe_hint) {
      add_space(4.0f);
      label(gui, kBridgeProbeHint, TextStyle{.size = kSmallTextSize, .color = TEXT_MUTED});
      // enable_button is only true together with probe_hint, so the button never appears without
      // its hint.
      if (content.enable_button) clicked = default_button(gui, kEnableReceivingLabel);
    }
    if (content.auto_accept_warning) {
      label(gui, kBridgeAutoAcceptWarning,
            TextStyle{.size = kSmallTextSize, .color = WARNING_FG});
    }
  });
  return clicked;
}

}  // namespace kw
