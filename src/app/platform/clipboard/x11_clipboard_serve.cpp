#include "app/platform/clipboard/x11_clipboard_serve.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace kw {

namespace {

using Clock = X11Link::Clock;

// A requestor that stops taking pieces for this long is dropped.
constexpr std::chrono::seconds kPieceWait{10};

// One incremental transfer under way: the next piece goes once the
// requestor has deleted the previous one.
struct Transfer {
  xcb_window_t requestor = XCB_WINDOW_NONE;
  xcb_atom_t property = XCB_ATOM_NONE;
  xcb_atom_t type = XCB_ATOM_NONE;
  std::size_t sent = 0;
  bool ended = false;  // the empty closing piece is out
  Clock::time_point give_up;
};

class Server {
 public:
  explicit Server(ServeJob& job)
      : job_(job), c_(job.link->connection()), a_(job.link->atoms()),
        piece_(std::max<std::size_t>(1, std::min(job.piece_bytes, job.link->max_property_bytes()))) {}

  void run() {
    for (;;) {
      std::optional<Clock::time_point> deadline;
      for (const Transfer& t : transfers_) deadline = deadline ? std::min(*deadline, t.give_up) : t.give_up;
      XcbEvent e = job_.link->next_event(deadline, job_.stop->wake_fd());
      if (!e) {
        if (job_.link->broken() || job_.stop->stop_requested()) return;
        drop_stale();
        continue;
      }
      switch (event_type(*e)) {
        case XCB_SELECTION_CLEAR: {
          auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(e.get());
          if (clear->selection == a_.clipboard && clear->owner == job_.link->window()) return;
          break;
        }
        case XCB_SELECTION_REQUEST:
          answer(*reinterpret_cast<xcb_selection_request_event_t*>(e.get()));
          break;
        case XCB_PROPERTY_NOTIFY: {
          auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
          if (p->state == XCB_PROPERTY_DELETE) next_piece(p->window, p->atom);
          break;
        }
        default:
          break;  // errors about requestors that went away, among others
      }
    }
  }

 private:
  void answer(const xcb_selection_request_event_t& req) {
    // Old requestors name no property: the target stands for it.
    xcb_atom_t property = req.property != XCB_ATOM_NONE ? req.property : req.target;
    bool in_time = req.time == XCB_CURRENT_TIME || static_cast<std::int32_t>(req.time - job_.owned_at) >= 0;
    if (req.selection != a_.clipboard || !in_time || !convert(req.requestor, property, req.target)) {
      property = XCB_ATOM_NONE;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = req.time;
    notify.requestor = req.requestor;
    notify.selection = req.selection;
    notify.target = req.target;
    notify.property = property;
    xcb_send_event(c_, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c_);
  }

  // Puts the text in `target` form on the requestor's property; false for a
  // target we do not offer.
  bool convert(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
    if (target == a_.targets) {
      const xcb_atom_t offered[] = {a_.targets, a_.timestamp, a_.utf8_string, a_.text_plain_utf8};
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<std::uint32_t>(std::size(offered)), offered);
      return true;
    }
    if (target == a_.timestamp) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &job_.owned_at);
      return true;
    }
    if (target != a_.utf8_string && target != a_.text_plain_utf8) return false;
    const std::string& text = job_.text;
    if (text.size() <= piece_) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                          static_cast<std::uint32_t>(text.size()), text.data());
      return true;
    }
    // Too large for one request: announce the size, then go piece by piece
    // as the requestor deletes each.
    std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &mask);
    auto size = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, a_.incr, 32, 1, &size);
    transfers_.push_back(Transfer{requestor, property, target, 0, false, Clock::now() + kPieceWait});
    return true;
  }

  void next_piece(xcb_window_t window, xcb_atom_t property) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const Transfer& t) { return t.requestor == window && t.property == property; });
    if (it == transfers_.end()) return;
    if (it->ended) {
      finish(it);
      return;
    }
    std::size_t n = std::min(piece_, job_.text.size() - it->sent);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, it->type, 8, static_cast<std::uint32_t>(n),
                        job_.text.data() + it->sent);
    it->sent += n;
    it->ended = n == 0;
    it->give_up = Clock::now() + kPieceWait;
    xcb_flush(c_);
  }

  // Stops listening to the requestor's window unless another transfer
  // still goes to it.
  void finish(std::vector<Transfer>::iterator it) {
    xcb_window_t window = it->requestor;
    transfers_.erase(it);
    bool still = std::any_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == window; });
    if (still) return;
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &none);
    xcb_flush(c_);
  }

  void drop_stale() {
    auto now = Clock::now();
    for (auto it = transfers_.begin(); it != transfers_.end();) {
      if (it->give_up > now) {
        ++it;
        continue;
      }
      finish(it);
      it = transfers_.begin();
    }
  }

  ServeJob& job_;
  xcb_connection_t* c_;
  const X11Atoms& a_;
  std::size_t piece_;
  std::vector<Transfer> transfers_;
};

}  // namespace

void serve_x11_clipboard(ServeJob job) {
  Server(job).run();
  job.link.reset();
  job.stop->mark_finished();
}

}  // namespace kw
