#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/cards/devices_texts.h"
#include "app/gui_context.h"
#include "hub/records.h"

namespace kw {

struct DesktopApp;
class Row;

// One DELETE for the device on its own thread, then the toast.
void revoke_device(DesktopApp& app, const Trusted& device);
// One DELETE per device of `devices`, each on its own thread, none waited
// for; then one toast.
void revoke_all_devices(DesktopApp& app, const std::vector<Trusted>& devices);

// The whole card: heading (with "Revoke all" when there are devices), then a
// row per device or the empty state.
void draw_devices_card(GuiContext& gui, DesktopApp& app, const std::vector<Trusted>& devices);
void draw_devices_header(GuiContext& gui, DesktopApp& app, const std::vector<Trusted>& devices);
void draw_revoke_all_button(GuiContext& gui, Row& row, DesktopApp& app, const std::vector<Trusted>& devices);
void draw_trusted_row(GuiContext& gui, DesktopApp& app, const Trusted& device);
void draw_revoke_button(GuiContext& gui, Row& row, DesktopApp& app, const Trusted& device);

}  // namespace kw
