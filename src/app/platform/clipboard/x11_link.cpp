/*
 * Opens a private X connection with the atoms it needs and a hidden 1×1 input-only window, and
 * gives the clipboard code its blocking calls: owner lookup, a round-trip sync, a chunked
 * read-and-delete of a property, a server time stamp, and an event wait with a deadline and a wake
 * descriptor. open() interns every atom before it creates the window, and any failing step
 * disconnects and returns null. Events reach callers only through wait_event, which next_event and
 * server_time both use.
 */
#include "app/platform/clipboard/x11_link.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kw {

namespace {

// Pairs a pointer to an X11Atoms member with the atom name that fills it, so one loop can fill
// every field.
struct AtomName {
  xcb_atom_t X11Atoms::*field;
  const char* name;
};
constexpr AtomName kAtomNames[] = {
    {&X11Atoms::clipboard, "CLIPBOARD"},
    {&X11Atoms::targets, "TARGETS"},
    {&X11Atoms::timestamp, "TIMESTAMP"},
    {&X11Atoms::incr, "INCR"},
    {&X11Atoms::utf8_string, "UTF8_STRING"},
    {&X11Atoms::text_plain_utf8, "text/plain;charset=utf-8"},
    {&X11Atoms::text, "TEXT"},
    {&X11Atoms::multiple, "MULTIPLE"},
    {&X11Atoms::atom_pair, "ATOM_PAIR"},
    {&X11Atoms::transfer, "KESTORWILLOW_TRANSFER"},
};

// All atoms in one round trip; nothing when the server refused one.
std::optional<X11Atoms> intern_atoms(xcb_connection_t* c) {
  // Every request is sent before any reply is awaited, so all names cost a single round trip.
  xcb_intern_atom_cookie_t cookies[std::size(kAtomNames)];
  for (std::size_t i = 0; i < std::size(kAtomNames); ++i) {
    cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i].name)), kAtomNames[i].name);
  }
  X11Atoms atoms;
  bool ok = true;
  for (std::size_t i = 0; i < std::size(kAtomNames); ++i) {
    std::unique_ptr<xcb_intern_atom_reply_t, XcbFree> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
    // A failed reply does not stop the loop, so each remaining cookie's reply is still collected
    // and freed.
    if (!reply) {
      ok = false;
      continue;
    }
    atoms.*(kAtomNames[i].field) = reply->atom;
  }
  if (!ok) return std::nullopt;
  return atoms;
}

}  // namespace

std::unique_ptr<X11Link> X11Link::open(const std::string& display) {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(display.c_str(), &screen_number);
  // xcb_connect returns an error-state connection rather than null, and that connection still has
  // to be disconnected.
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Walks to the screen that the display string named; a number past the last screen leaves rem at
  // 0, and open then fails.
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  std::optional<X11Atoms> atoms;
  if (screens.rem > 0) atoms = intern_atoms(c);
  if (!atoms) {
    xcb_disconnect(c);
    return nullptr;
  }
  xcb_window_t window = xcb_generate_id(c);
  // Property-change events on its own window are what server_time waits for.
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  return std::unique_ptr<X11Link>(new X11Link(c, window, *atoms));
}

X11Link::~X11Link() { xcb_disconnect(c_); }

std::size_t X11Link::max_property_bytes() const {
  // A ChangeProperty request's own fields take 24 bytes; leave some slack.
  std::size_t request = static_cast<std::size_t>(xcb_get_maximum_request_length(c_)) * 4;
  // The limit comes in 4-byte units: 65535 gives 262140 bytes, so 261116 are returned; a limit of
  // 1024 bytes or less gives 0.
  return request > 1024 ? request - 1024 : 0;
}

xcb_window_t X11Link::selection_owner(xcb_atom_t selection) {
  std::unique_ptr<xcb_get_selection_owner_reply_t, XcbFree> reply(
      xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr));
  return reply ? reply->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

void X11Link::sync() {
  // The reply is only awaited, never read: waiting for it is the sync.
  std::unique_ptr<xcb_get_input_focus_reply_t, XcbFree> reply(
      xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

std::optional<X11Property> X11Link::take_property(xcb_window_t window, xcb_atom_t property, std::size_t max_bytes) {
  X11Property out;
  // Each read asks for up to 1<<20 units (4 MiB), and delete=1 removes the property only on the
  // read that reaches its end.
  std::uint32_t offset = 0;  // in 4-byte units
  for (;;) {
    // Deleted by the read that reaches its end.
    std::unique_ptr<xcb_get_property_reply_t, XcbFree> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, 1u << 20), nullptr));
    if (!reply) return std::nullopt;
    out.type = reply->type;
    out.format = reply->format;
    int length = xcb_get_property_value_length(reply.get());
    out.bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), static_cast<std::size_t>(length));
    // A reply with no bytes also ends the loop, so the offset can never stall.
    if (reply->bytes_after == 0 || length <= 0) break;
    if (out.bytes.size() > max_bytes) {
      out.cut = true;
      // Stopping early never reaches the end, so the server would not delete the property; it is
      // deleted here.
      xcb_delete_property(c_, window, property);
      break;
    }
    offset += static_cast<std::uint32_t>(length) / 4;
  }
  // The last chunk can pass the limit as well: with max 10 and 12 bytes read, 10 are kept and cut
  // is set.
  if (out.bytes.size() > max_bytes) {
    out.cut = true;
    out.bytes.resize(max_bytes);
  }
  return out;
}

std::optional<xcb_timestamp_t> X11Link::server_time(Clock::time_point deadline) {
  // Appending nothing changes nothing but still reports a change, with its time.
  xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, atoms_.transfer, XCB_ATOM_STRING, 8, 0, nullptr);
  while (XcbEvent e = next_event(deadline)) {
    // Events other than that notice are taken off the queue and dropped here.
    if (event_type(*e) != XCB_PROPERTY_NOTIFY) continue;
    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
    if (p->window == window_ && p->atom == atoms_.transfer) return p->time;
  }
  return std::nullopt;
}

Waited X11Link::wait_event(std::optional<Clock::time_point> deadline, int wake_fd) {
  constexpr short kTrouble = POLLERR | POLLHUP | POLLNVAL;
  for (;;) {
    // Events xcb has already read from the socket would not make poll fire, so the queue is
    // checked first.
    if (XcbEvent e{xcb_poll_for_event(c_)}) return {std::move(e), WaitEnd::Event};
    if (broken()) return {nullptr, WaitEnd::Failed};
    // Requests are flushed before blocking, or the server might never see what it is meant to
    // answer.
    xcb_flush(c_);
    int timeout = -1;
    if (deadline) {
      // Rounding up means a deadline 0.4 ms away still waits 1 ms instead of spinning at 0.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return {nullptr, WaitEnd::Deadline};
      timeout = static_cast<int>(std::min<long long>(left, 1 << 30));
    }
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    // Without a wake descriptor only the connection is polled.
    int n = poll(fds, wake_fd >= 0 ? 2 : 1, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {nullptr, WaitEnd::Failed};
    }
    // A wake takes precedence over server data; error flags on it give Failed.
    if (wake_fd >= 0 && fds[1].revents != 0) {
      return {nullptr, (fds[1].revents & POLLIN) != 0 ? WaitEnd::Woken : WaitEnd::Failed};
    }
    if ((fds[0].revents & kTrouble) != 0) {
      // Whatever the server sent before the trouble is still delivered.
      if (XcbEvent e{xcb_poll_for_event(c_)}) return {std::move(e), WaitEnd::Event};
      return {nullptr, WaitEnd::Failed};
    }
  }
}

}  // namespace kw
