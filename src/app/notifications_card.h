#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/gui_context.h"
#include "hub/records.h"

namespace kw {

struct DesktopApp;
class Row;

inline constexpr const char* kNotificationsTitle = "Notifications";
inline constexpr const char* kNotificationsSubtitle = "Optional Android notifications appear here.";
inline constexpr const char* kNoNotificationsTitle = "No mirrored notifications";
inline constexpr const char* kNoNotificationsHint = "Android notifications appear here when enabled.";
inline constexpr const char* kClearNotificationsButton = "Clear";
inline constexpr const char* kNotificationsClearedToast = "Notifications cleared";
inline constexpr std::size_t kNotificationsShown = 6;

// How many of `total` notifications are drawn: the first six.
std::size_t shown_notification_count(std::size_t total);
// "{app} · {title}", the first line of a notification.
std::string notification_heading(const NotificationView& notification);

// The DELETE on its own thread, then the toast.
void clear_notifications(DesktopApp& app);

// The whole card: heading (with "Clear" when there are notifications), then
// up to six notifications or the empty state.
void draw_notifications_card(GuiContext& gui, DesktopApp& app, const std::vector<NotificationView>& notifications);
void draw_notifications_header(GuiContext& gui, DesktopApp& app, const std::vector<NotificationView>& notifications);
void draw_clear_notifications_button(GuiContext& gui, Row& row, DesktopApp& app,
                                     const std::vector<NotificationView>& notifications);

}  // namespace kw
