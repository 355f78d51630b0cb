/*
 * Sets and expires the window's single toast against the steady clock.
 */
#include "app/toast.h"

#include "app/desktop_app.h"

namespace kw {

void set_toast(DesktopApp& app, std::string text) {
  app.toast = Toast{std::move(text), std::chrono::steady_clock::now()};
}

std::optional<std::string> expire_toast(std::optional<Toast>& toast,
                                        std::chrono::steady_clock::time_point now) {
  if (!toast) return std::nullopt;
  // A toast set later than now is kept, since the age test needs now at or after set_at.
  if (now >= toast->set_at && now - toast->set_at >= kToastLife) {
    toast.reset();
    return std::nullopt;
  }
  return toast->text;
}

std::optional<std::string> expire_toast(DesktopApp& app) {
  return expire_toast(app.toast, std::chrono::steady_clock::now());
}

}  // namespace kw
