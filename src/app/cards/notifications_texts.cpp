/*
 * Joins a notification's app and title with a middle dot for its heading.
 */
#include "app/cards/notifications_texts.h"

namespace kw {

std::string notification_heading(const NotificationView& notification) {
  return notification.app + " \u00b7 " + notification.title;
}

}  // namespace kw
