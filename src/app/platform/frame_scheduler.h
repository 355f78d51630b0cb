#pragma once

#include <chrono>
#include <optional>

namespace kw {

// When the GUI thread draws a frame. Frames run only when something asks:
// input (a few frames, so that a press and release arriving together still
// make a click and hovers settle), the window being exposed, a frame asked
// for by a time (a worker's repaint request, or the last frame's own request
// for its successor), or the last frame not being final (fonts missing, or
// the toolkit's layout still moving). Otherwise the thread sleeps. The
// frames that input and a moving layout ask for come at most at the
// display's rate, and their count runs from the last event: events that
// arrive faster than that share frames. Pure bookkeeping on the GUI thread:
// the caller passes the time in.
class FrameScheduler {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  // Frames that input asks for, the one handling it included.
  static constexpr int kFramesAfterInput = 3;
  // Frames in a row that a still-moving layout may ask for; a layout that
  // never settles then waits for the next frame asked for otherwise.
  static constexpr int kMaxSettleFrames = 4;
  // The least time between the starts of two frames asked for by input or
  // by a moving layout: a 60 Hz display's frame.
  static constexpr std::chrono::milliseconds kFramePace{16};

  void input();
  void exposed();
  void frame_wanted_by(TimePoint by);

  bool due(TimePoint now) const;
  // The latest time to wake up at; nothing: only an event can wake it.
  std::optional<TimePoint> wake_at() const;
  // Milliseconds to wait for an event from `now`: never before wake_at(),
  // -1 for no limit.
  int wait_ms(TimePoint now) const;
  // Whether a frame comes at wake_at() whatever arrives before then: input
  // or a moving layout asked for one at the display's pace, and nothing
  // but an exposure could make it come earlier.
  bool frame_coming() const { return paced_wanted() && last_start_.has_value(); }

  // A due frame starts at `now`: it serves everything asked for until now.
  void start_frame(TimePoint now);
  // Whether the frame must be shown even if it draws what is on screen
  // already: the window was exposed and has not been drawn since.
  bool must_show() const { return show_; }
  void shown() { show_ = false; }

  struct FrameEnd {
    std::optional<TimePoint> next_by;  // what the frame asked for its successor
    bool incomplete = false;           // drawn without glyphs or sizes it needs: not to be shown
    bool layout_moving = false;        // the toolkit would lay the next frame out differently
  };
  void end_frame(const FrameEnd& end);

 private:
  // Input or a moving layout asks for a frame, paced after the last one.
  bool paced_wanted() const { return input_frames_ > 0 || settling_; }

  bool now_ = true;  // the first frame
  bool show_ = true;
  int input_frames_ = 0;
  int settle_frames_ = 0;
  bool settling_ = false;
  std::optional<TimePoint> last_start_;
  std::optional<TimePoint> by_;
};

}  // namespace kw
