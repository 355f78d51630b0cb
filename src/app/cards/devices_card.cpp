/*
 * Draws the trusted-devices card and starts revocations. draw_devices_card shows a header that has
 * "Revoke all" only when the list is not empty, then one framed row per device. Rows far from the
 * view are not drawn but still take the height that device_frame_height gives them, so the rows
 * below keep their places. A click on a row's button or on "Revoke all" goes through start_revoke,
 * which skips devices without an id and sends each DELETE from a detached worker; the toast is set
 * right away, without waiting for the hub.
 */
#include "app/cards/devices_card.h"

#include <algorithm>

#include "app/desktop_app.h"
#include "app/toast.h"
#include "app/widgets/buttons.h"
#include "app/widgets/card_chrome.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"
#include "app/widgets/list_rows.h"
#include "common/spawn_thread.h"
#include "hub/hub_requests.h"
#include "hub/hub_urls.h"

namespace kw {

namespace {

const TextStyle kNameStyle{.size = kBodyTextSize, .strong = true, .wrap = false};
const TextStyle kDetailStyle{.size = kSmallTextSize, .color = TEXT_MUTED, .wrap = false};

ButtonLook revoke_all_look() { return plain_button(ImVec2(92.0f, 30.0f)); }
ButtonLook revoke_look() { return plain_button(ImVec2(64.0f, 26.0f)); }

FrameStyle device_frame_style() {
  FrameStyle style;
  style.margin = ImVec2(10.0f, 10.0f);
  style.rounding = 10.0f;
  style.fill = SURFACE_SOFT;
  return style;
}

// The height of a device's row frame: its one line of name, detail and button.
float device_frame_height(GuiContext& gui, const Trusted& device) {
  // The button counts too, since it shares the line with the texts and may be the tallest of them.
  const float button = card_button_size(gui, kRevokeButton, revoke_look()).y;
  const float line = std::max({text_size(gui, device.name, kNameStyle).y,
                               text_size(gui, device_detail_line(device), kDetailStyle).y, button});
  // Margins above and below: a 26-point line gives 26 + 2 × 10 = 46.
  return line + 2 * device_frame_style().margin.y;
}

void start_revoke(const std::string& base, const Trusted& device) {
  // Without an id the path would name the whole list of trusted devices.
  if (device.id.empty()) return;
  spawn_detached([url = trusted_device_url(base, device.id)] { delete_request_worker(url); });
}

}  // namespace

void revoke_device(DesktopApp& app, const Trusted& device) {
  start_revoke(app.hub_url, device);
  // The toast is set even when start_revoke skipped a device that has an empty id.
  set_toast(app, kDeviceRevokedToast);
}

void revoke_all_devices(DesktopApp& app, const std::vector<Trusted>& devices) {
  // Each device gets its own request; devices without an id are skipped one by one.
  for (const Trusted& device : devices) start_revoke(app.hub_url, device);
  set_toast(app, kRevokingAllToast);
}

void draw_revoke_all_button(GuiContext& gui, Row& row, DesktopApp& app, const std::vector<Trusted>& devices) {
  const RowButton button[] = {{kRevokeAllButton, revoke_all_look()}};
  if (place_buttons_right(gui, row, button)) revoke_all_devices(app, devices);
}

void draw_devices_header(GuiContext& gui, DesktopApp& app, const std::vector<Trusted>& devices) {
  ImVec2 heading = section_header_size(gui, kDevicesTitle, kDevicesSubtitle);
  const RowButton button[] = {{kRevokeAllButton, revoke_all_look()}};
  // With no devices there is no button, so the row takes only the heading's height.
  Row row(devices.empty() ? heading.y : std::max(heading.y, row_buttons_height(gui, button)));
  row.place_left(heading);
  draw_section_header(gui, kDevicesTitle, kDevicesSubtitle);
  if (!devices.empty()) draw_revoke_all_button(gui, row, app, devices);
}

void draw_revoke_button(GuiContext& gui, Row& row, DesktopApp& app, const Trusted& device) {
  const RowButton button[] = {{kRevokeButton, revoke_look()}};
  if (place_buttons_right(gui, row, button)) revoke_device(app, device);
}

void draw_trusted_row(GuiContext& gui, DesktopApp& app, const Trusted& device) {
  const ImVec2 button = card_button_size(gui, kRevokeButton, revoke_look());
  name_and_detail_row(gui, device.name, kNameStyle, device_detail_line(device), kDetailStyle, button,
                      [&](Row& row) { draw_revoke_button(gui, row, app, device); });
}

void draw_devices_card(GuiContext& gui, DesktopApp& app, const std::vector<Trusted>& devices) {
  ImGui::PushID("devices-card");
  card_frame(gui, [&] {
    draw_devices_header(gui, app, devices);
    add_space(8.0f);
    if (devices.empty()) {
      draw_empty_state(gui, kNoDevicesTitle, kNoDevicesHint);
      return;
    }
    // A row's buttons are told apart by its place (ids may repeat) and by the
    // device's id, so a poll that moves another device into the row between
    // press and release revokes nothing.
    for (std::size_t i = 0; i < devices.size(); ++i) {
      const float height = device_frame_height(gui, devices[i]);
      // A row out of view still takes its height and spacing, so the rows further down stay where
      // they would be.
      if (!row_near_view(height)) {
        keep_row_place(height);
        add_space(6.0f);
        continue;
      }
      const std::string& id = devices[i].id;
      ImGui::PushID(static_cast<int>(i));
      ImGui::PushID(id.data(), id.data() + id.size());
      {
        Frame frame(gui, device_frame_style());
        draw_trusted_row(gui, app, devices[i]);
      }
      ImGui::PopID();
      ImGui::PopID();
      add_space(6.0f);
    }
  });
  ImGui::PopID();
}

}  // namespace kw
