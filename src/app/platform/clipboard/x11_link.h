#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kw {

// The atoms the clipboard layer speaks.
struct X11Atoms {
  xcb_atom_t clipboard = XCB_ATOM_NONE;
  xcb_atom_t targets = XCB_ATOM_NONE;
  xcb_atom_t timestamp = XCB_ATOM_NONE;
  xcb_atom_t incr = XCB_ATOM_NONE;
  xcb_atom_t utf8_string = XCB_ATOM_NONE;
  xcb_atom_t text_plain_utf8 = XCB_ATOM_NONE;  // "text/plain;charset=utf-8"
  xcb_atom_t text = XCB_ATOM_NONE;
  xcb_atom_t multiple = XCB_ATOM_NONE;
  xcb_atom_t atom_pair = XCB_ATOM_NONE;
  xcb_atom_t transfer = XCB_ATOM_NONE;         // the property on our own window
};

struct XcbFree {
  void operator()(void* p) const { std::free(p); }
};
using XcbEvent = std::unique_ptr<xcb_generic_event_t, XcbFree>;

// The event type without the "sent by SendEvent" bit.
inline std::uint8_t event_type(const xcb_generic_event_t& e) { return e.response_type & 0x7f; }

// A property's value as read from the server.
struct X11Property {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 0;
  std::string bytes;
  bool cut = false;  // longer than the reader wanted: `bytes` holds only its start
};

// Why a wait for the next event ended.
enum class WaitEnd {
  Event,     // an event came
  Deadline,  // the deadline passed
  Woken,     // the wake descriptor became readable
  Failed,    // the connection broke, or poll() failed: waiting again would not help
};

struct Waited {
  XcbEvent event;  // set when `end` is Event
  WaitEnd end = WaitEnd::Event;
};

// One connection of our own to an X server, with one hidden window that only
// listens to its own property changes. Closed when the object goes.
class X11Link {
 public:
  using Clock = std::chrono::steady_clock;

  // Nothing when the server cannot be reached.
  static std::unique_ptr<X11Link> open(const std::string& display);
  ~X11Link();
  X11Link(const X11Link&) = delete;
  X11Link& operator=(const X11Link&) = delete;

  xcb_connection_t* connection() const { return c_; }
  xcb_window_t window() const { return window_; }
  const X11Atoms& atoms() const { return atoms_; }
  bool broken() const { return xcb_connection_has_error(c_) != 0; }
  // The most bytes one request may carry as a property's value.
  std::size_t max_property_bytes() const;

  xcb_window_t selection_owner(xcb_atom_t selection);
  // Returns once the server has handled every request sent so far.
  void sync();
  // The value of `property` on `window`, deleted from it once read; nothing
  // when the window or property is gone or the connection broke. A value
  // longer than `max_bytes` is cut after them (and deleted all the same).
  std::optional<X11Property> take_property(xcb_window_t window, xcb_atom_t property,
                                           std::size_t max_bytes = SIZE_MAX);
  // A server time stamp: the time of a change to our window's property.
  std::optional<xcb_timestamp_t> server_time(Clock::time_point deadline);

  // The next event, waiting until `deadline` (none: no limit) or until
  // `wake_fd` (when not -1) becomes readable, and why the wait ended.
  Waited wait_event(std::optional<Clock::time_point> deadline, int wake_fd = -1);
  // The same, for loops that end on anything but an event.
  XcbEvent next_event(std::optional<Clock::time_point> deadline, int wake_fd = -1) {
    return wait_event(deadline, wake_fd).event;
  }

 private:
  X11Link(xcb_connection_t* c, xcb_window_t window, X11Atoms atoms) : c_(c), window_(window), atoms_(atoms) {}
  xcb_connection_t* c_;
  xcb_window_t window_;
  X11Atoms atoms_;
};

}  // namespace kw
