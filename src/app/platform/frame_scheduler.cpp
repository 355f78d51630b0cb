#include "app/platform/frame_scheduler.h"

#include <algorithm>

namespace kw {

void FrameScheduler::input() { input_frames_ = kFramesAfterInput; }

void FrameScheduler::exposed() {
  now_ = true;
  show_ = true;
}

void FrameScheduler::frame_wanted_by(TimePoint by) {
  if (!by_ || by < *by_) by_ = by;
}

bool FrameScheduler::due(TimePoint now) const { return now_ || input_frames_ > 0 || (by_ && now >= *by_); }

std::optional<FrameScheduler::TimePoint> FrameScheduler::wake_at() const { return by_; }

int FrameScheduler::wait_ms(TimePoint now) const {
  if (!by_) return -1;
  if (*by_ <= now) return 0;
  // Rounded up: waking a little early would only find the frame not due yet.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*by_ - now).count();
  return static_cast<int>(std::min<long long>(left, 1 << 30));
}

void FrameScheduler::start_frame() {
  // The frame draws the latest state, so it serves every request made so
  // far; what comes later asks again.
  now_ = false;
  by_.reset();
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
    now_ = true;
  }
}

}  // namespace kw
