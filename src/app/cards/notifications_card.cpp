/*
 * Draws the notifications card, showing at most the first six notifications, each in its own soft
 * frame, and clears them all through the hub. The header has a Clear button only when there are
 * notifications; a click sends a DELETE from a detached worker and sets the toast at once. Each
 * notification's heading is cached by its index, app and title, so the frame's width and the drawn
 * label both use the same string.
 */
#include "app/cards/notifications_card.h"

#include <algorithm>

#include "app/desktop_app.h"
#include "app/toast.h"
#include "app/widgets/buttons.h"
#include "app/widgets/card_chrome.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"
#include "common/spawn_thread.h"
#include "hub/hub_requests.h"
#include "hub/hub_urls.h"

namespace kw {

namespace {

const TextStyle kHeadingStyle{.size = kBodyTextSize, .strong = true};
const TextStyle kTextStyle{.size = 13.0f, .color = TEXT_MUTED};

ButtonLook clear_look() { return plain_button(ImVec2(64.0f, 30.0f)); }

// As wide as its lines; a line that has to wrap takes the whole width.
FrameStyle notification_frame_style(GuiContext& gui, const std::string& heading, const NotificationView& notification) {
  FrameStyle style;
  style.margin = ImVec2(10.0f, 10.0f);
  style.rounding = 10.0f;
  style.fill = SURFACE_SOFT;
  style.stretch = false;
  // The width the frame leaves for text after its margins on both sides.
  float room = available_width() - 2 * style.margin.x;
  float widest = text_size(gui, heading, kHeadingStyle).x;
  if (!notification.text.empty()) widest = std::max(widest, text_size(gui, notification.text, kTextStyle).x);
  // A line wider than the room makes the frame full width so the text wraps inside it, while
  // narrower lines let the frame shrink to fit them; with room 380, a 500-point title sets
  // min_content to 380.
  if (widest > room) style.min_content.x = room;
  return style;
}

}  // namespace

std::size_t shown_notification_count(std::size_t total) { return std::min(total, kNotificationsShown); }

void clear_notifications(DesktopApp& app) {
  spawn_detached([url = notifications_url(app.hub_url)] { delete_request_worker(url); });
  set_toast(app, kNotificationsClearedToast);
}

void draw_clear_notifications_button(GuiContext& gui, Row& row, DesktopApp& app,
                                     const std::vector<NotificationView>& notifications) {
  // No notifications, no button: the header row was sized for the heading alone.
  if (notifications.empty()) return;
  const RowButton button[] = {{kClearNotificationsButton, clear_look()}};
  if (place_buttons_right(gui, row, button)) clear_notifications(app);
}

void draw_notifications_header(GuiContext& gui, DesktopApp& app, const std::vector<NotificationView>& notifications) {
  ImVec2 heading = section_header_size(gui, kNotificationsTitle, kNotificationsSubtitle);
  const RowButton button[] = {{kClearNotificationsButton, clear_look()}};
  Row row(notifications.empty() ? heading.y : std::max(heading.y, row_buttons_height(gui, button)));
  row.place_left(heading);
  draw_section_header(gui, kNotificationsTitle, kNotificationsSubtitle);
  draw_clear_notifications_button(gui, row, app, notifications);
}

void draw_notifications_card(GuiContext& gui, DesktopApp& app, const std::vector<NotificationView>& notifications) {
  ImGui::PushID("notifications-card");
  card_frame(gui, [&] {
    draw_notifications_header(gui, app, notifications);
    add_space(8.0f);
    if (notifications.empty()) {
      draw_empty_state(gui, kNoNotificationsTitle, kNoNotificationsHint);
      return;
    }
    // Only the first six are drawn; the rest are neither shown nor counted on the card.
    std::size_t shown = shown_notification_count(notifications.size());
    for (std::size_t i = 0; i < shown; ++i) {
      const NotificationView& notification = notifications[i];
      // A title may be long: made once per notification, not per frame.
      const std::string& heading =
          gui.composed_texts.get("notification/" + std::to_string(i), {notification.app, notification.title},
                                 [&] { return notification_heading(notification); });
      {
        Frame frame(gui, notification_frame_style(gui, heading, notification));
        label(gui, heading, kHeadingStyle);
        if (!notification.text.empty()) label(gui, notification.text, kTextStyle);
      }
      add_space(6.0f);
    }
  });
  ImGui::PopID();
}

}  // namespace kw
