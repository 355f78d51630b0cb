#include "app/platform/frame_scheduler.h"

#include <algorithm>

namespace kw {

void FrameScheduler::input() {
  // Counted from the last event: a burst gets its frames once, after it.
  input_frames_ = kFramesAfterInput;
  settle_frames_ = 0;
}

void FrameScheduler::exposed() {
  now_ = true;
  show_ = true;
}

void FrameScheduler::frame_wanted_by(TimePoint by) {
  if (!by_ || by < *by_) by_ = by;
}

bool FrameScheduler::due(TimePoint now) const {
  if (now_ || (by_ && now >= *by_)) return true;
  return paced_wanted() && (!last_start_ || now >= *last_start_ + kFramePace);
}

std::optional<FrameScheduler::TimePoint> FrameScheduler::wake_at() const {
  std::optional<TimePoint> at = by_;
  if (paced_wanted() && last_start_) {
    TimePoint paced = *last_start_ + kFramePace;
    if (!at || paced < *at) at = paced;
  }
  return at;
}

int FrameScheduler::wait_ms(TimePoint now) const {
  std::optional<TimePoint> at = wake_at();
  if (!at) return -1;
  if (*at <= now) return 0;
  // Rounded up: waking a little early would only find the frame not due yet.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*at - now).count();
  return static_cast<int>(std::min<long long>(left, 1 << 30));
}

void FrameScheduler::start_frame(TimePoint now) {
  // The frame draws the latest state, so it serves every request made so
  // far; what comes later asks again.
  now_ = false;
  settling_ = false;
  by_.reset();
  last_start_ = now;
  if (input_frames_ > 0) --input_frames_;
}

void FrameScheduler::end_frame(const FrameEnd& end) {
  if (end.next_by) frame_wanted_by(*end.next_by);
  if (end.incomplete) {
    now_ = true;  // redrawn at once; shown then
    return;
  }
  if (!end.layout_moving) {
    settle_frames_ = 0;
  } else if (settle_frames_ < kMaxSettleFrames) {
    ++settle_frames_;
    settling_ = true;
  }
}

}  // namespace kw
