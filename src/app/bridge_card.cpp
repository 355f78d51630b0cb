/*
 * Draws the bridge card from content computed once from a copy of the bridge cell: a down state
 * when the bridge is not running, otherwise its status line, a probe hint with an optional button,
 * and an auto-accept warning.
 */
#include "app/bridge_card.h"

#include "app/bridge_texts.h"
#include "app/desktop_app.h"
#include "app/widgets.h"

namespace kw {

bool draw_bridge_card(GuiContext& gui, DesktopApp& app) {
  // Copied whole under the lock; nothing below holds it.
  const BridgeCardContent content = bridge_card_content(app.bridge_cell->copy());
  // Set only from inside the card body and returned once card_frame has finished.
  bool clicked = false;
  card_frame(gui, [&] {
    draw_section_header(gui, kBridgeTitle, kBridgeSubtitle);
    add_space(8.0f);
    if (!content.running) {
      draw_empty_state(gui, kBridgeDownTitle, kBridgeDownHint);
      // Leaves only the body lambda, so nothing more is drawn and the function returns false.
      return;
    }
    label(gui, content.status_line, TextStyle{kBodyTextSize, FontFamily::Proportional, TEXT_DARK, true, true});
    if (content.probe_hint) {
      add_space(4.0f);
      label(gui, kBridgeProbeHint, TextStyle{kSmallTextSize, FontFamily::Proportional, TEXT_MUTED, false, true});
      if (content.enable_button) clicked = default_button(gui, kEnableReceivingLabel);
    }
    if (content.auto_accept_warning) {
      label(gui, kBridgeAutoAcceptWarning,
            TextStyle{kSmallTextSize, FontFamily::Proportional, WARNING_FG, false, true});
    }
  });
  return clicked;
}

}  // namespace kw
