#pragma once

#include <imgui.h>

#include <optional>

#include "app/cards/pairing_texts.h"
#include "app/gui_context.h"
#include "hub/records.h"

namespace kw {

struct DesktopApp;

inline constexpr float kQrSide = 220.0f;

// The pairing offer: QR code (or its placeholder), code, device line, the
// copy button and the note. Nothing at all without a pairing.
void draw_pairing_card(GuiContext& gui, const std::optional<Pairing>& pairing,
                       std::optional<ImTextureID> qr, DesktopApp& app);

// The card's body row: the QR code or placeholder, 18 points, the code column.
void draw_pairing_row(GuiContext& gui, std::optional<ImTextureID> qr, const Pairing& pairing,
                      DesktopApp& app);

// "Generating QR…", centred in the placeholder box.
void draw_qr_placeholder(GuiContext& gui);

// The code column with the "Copy pairing link" button and its action.
void draw_pairing_code(GuiContext& gui, const Pairing& pairing, DesktopApp& app);

// The copy action: the link becomes the frame's clipboard output (an empty
// one leaves the system clipboard alone) and the toast says it was copied.
void copy_pairing_link(GuiContext& gui, const Pairing& pairing, DesktopApp& app);

}  // namespace kw
