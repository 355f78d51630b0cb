#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kw {

struct DesktopApp;

// The one transient message of the window, set when the user acts.
struct Toast {
  std::string text;
  std::chrono::steady_clock::time_point set_at;
};

inline constexpr std::chrono::seconds kToastLife{4};

// The time from which a frame removes `toast`.
inline std::chrono::steady_clock::time_point toast_end(const Toast& toast) { return toast.set_at + kToastLife; }

// Replaces the current toast with `text`, set now on the monotonic clock.
void set_toast(DesktopApp& app, std::string text);

// Removes the toast when 4 s or more have passed since it was set at `now`;
// otherwise (also when it was set after `now`) keeps it and returns its text.
std::optional<std::string> expire_toast(std::optional<Toast>& toast,
                                        std::chrono::steady_clock::time_point now);

// expire_toast on the app's toast at the current monotonic time.
std::optional<std::string> expire_toast(DesktopApp& app);

}  // namespace kw
