/*
 * Holds the notifications card's fixed texts and declares the heading builder that joins a
 * notification's app name and title. The texts are string literals with static storage, so callers
 * may keep their pointers for the whole run.
 */
#pragma once

#include <string>

#include "hub/records.h"

namespace kw {

inline constexpr const char* kNotificationsTitle = "Notifications";
inline constexpr const char* kNotificationsSubtitle = "Optional Android notifications appear here.";
inline constexpr const char* kNoNotificationsTitle = "No mirrored notifications";
inline constexpr const char* kNoNotificationsHint = "Android notifications appear here when enabled.";
inline constexpr const char* kClearNotificationsButton = "Clear";
inline constexpr const char* kNotificationsClearedToast = "Notifications cleared";

// "{app} · {title}", the first line of a notification.
std::string notification_heading(const NotificationView& notification);

}  // namespace kw
