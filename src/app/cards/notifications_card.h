#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/cards/notifications_texts.h"
#include "app/gui_context.h"
#include "hub/records.h"

namespace kw {

struct DesktopApp;
class Row;

inline constexpr std::size_t kNotificationsShown = 6;

// How many of `total` notifications are drawn: the first six.
std::size_t shown_notification_count(std::size_t total);

// The DELETE on its own thread, then the toast.
void clear_notifications(DesktopApp& app);

// The whole card: heading (with "Clear" when there are notifications), then
// up to six notifications or the empty state.
void draw_notifications_card(GuiContext& gui, DesktopApp& app, const std::vector<NotificationView>& notifications);
void draw_notifications_header(GuiContext& gui, DesktopApp& app, const std::vector<NotificationView>& notifications);
void draw_clear_notifications_button(GuiContext& gui, Row& row, DesktopApp& app,
                                     const std::vector<NotificationView>& notifications);

}  // namespace kw
