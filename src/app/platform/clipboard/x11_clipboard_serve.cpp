#include "app/platform/clipboard/x11_clipboard_serve.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "app/platform/clipboard/x11_text_forms.h"

namespace kw {

namespace {

using Clock = X11Link::Clock;

constexpr std::uint32_t kRequestorEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// One incremental transfer under way: the next piece goes once the
// requestor has deleted the previous one.
struct Transfer {
  xcb_window_t requestor = XCB_WINDOW_NONE;
  xcb_atom_t property = XCB_ATOM_NONE;
  xcb_atom_t type = XCB_ATOM_NONE;
  const std::string* bytes = nullptr;  // one of the server's text forms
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
    // Once the selection is lost only the transfers under way keep us.
    while (!lost_ || !transfers_.empty()) {
      std::optional<Clock::time_point> deadline;
      for (const Transfer& t : transfers_) deadline = deadline ? std::min(*deadline, t.give_up) : t.give_up;
      Waited w = job_.link->wait_event(deadline, job_.stop->wake_fd());
      if (w.end == WaitEnd::Deadline) {
        drop_stale();
        continue;
      }
      if (w.end != WaitEnd::Event) return;
      handle(*w.event);
    }
  }

 private:
  void handle(const xcb_generic_event_t& e) {
    switch (event_type(e)) {
      case XCB_SELECTION_CLEAR: {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(e);
        if (clear.selection == a_.clipboard && clear.owner == job_.link->window()) lost_ = true;
        break;
      }
      case XCB_SELECTION_REQUEST:
        answer(reinterpret_cast<const xcb_selection_request_event_t&>(e));
        break;
      case XCB_PROPERTY_NOTIFY: {
        const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        if (p.state == XCB_PROPERTY_DELETE) next_piece(p.window, p.atom);
        break;
      }
      case XCB_DESTROY_NOTIFY:
        forget(reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window);
        break;
      case 0: {  // an error: a requestor's window that went away before we knew
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(e);
        if (error.error_code == XCB_WINDOW) forget(error.resource_id);
        break;
      }
      default:
        break;
    }
  }

  void answer(const xcb_selection_request_event_t& req) {
    // Old requestors name no property: the target stands for it.
    xcb_atom_t property = req.property != XCB_ATOM_NONE ? req.property : req.target;
    bool in_time = req.time == XCB_CURRENT_TIME || static_cast<std::int32_t>(req.time - job_.owned_at) >= 0;
    bool ok = !lost_ && req.selection == a_.clipboard && in_time;
    if (ok && req.target == a_.multiple) {
      ok = req.property != XCB_ATOM_NONE && convert_each(req.requestor, req.property);
    } else if (ok) {
      ok = convert(req.requestor, property, req.target);
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = req.time;
    notify.requestor = req.requestor;
    notify.selection = req.selection;
    notify.target = req.target;
    notify.property = ok ? property : XCB_ATOM_NONE;
    xcb_send_event(c_, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c_);
  }

  // MULTIPLE: the requestor's property lists (target, property) pairs; each
  // is converted, and the pairs we refused go back with no property.
  bool convert_each(xcb_window_t requestor, xcb_atom_t list) {
    std::unique_ptr<xcb_get_property_reply_t, XcbFree> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, requestor, list, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 16), nullptr));
    if (!reply || reply->format != 32 || reply->bytes_after != 0) return false;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    std::vector<xcb_atom_t> pairs(values, values + xcb_get_property_value_length(reply.get()) / 4);
    if (pairs.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
      bool done = pairs[i] != a_.multiple && pairs[i + 1] != XCB_ATOM_NONE && convert(requestor, pairs[i + 1], pairs[i]);
      if (!done) pairs[i + 1] = XCB_ATOM_NONE;
    }
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, list, reply->type, 32,
                        static_cast<std::uint32_t>(pairs.size()), pairs.data());
    return true;
  }

  // The text as ISO 8859-1, made when first asked for; null when it has
  // characters that form cannot hold.
  const std::string* latin1() {
    if (!latin1_) latin1_ = utf8_to_latin1(job_.text);
    return *latin1_ ? &**latin1_ : nullptr;
  }

  // Puts the text in `target` form on the requestor's property; false for a
  // target we do not offer.
  bool convert(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
    if (target == a_.targets) {
      std::vector<xcb_atom_t> offered = {a_.targets, a_.timestamp, a_.multiple, a_.utf8_string, a_.text_plain_utf8};
      if (latin1() != nullptr) offered.insert(offered.end(), {XCB_ATOM_STRING, a_.text});
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<std::uint32_t>(offered.size()), offered.data());
      return true;
    }
    if (target == a_.timestamp) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &job_.owned_at);
      return true;
    }
    if (target == a_.utf8_string || target == a_.text_plain_utf8) {
      put_text(requestor, property, target, job_.text);
      return true;
    }
    if (target == XCB_ATOM_STRING || target == a_.text) {
      const std::string* bytes = latin1();
      if (bytes == nullptr) return false;
      put_text(requestor, property, XCB_ATOM_STRING, *bytes);
      return true;
    }
    return false;
  }

  void put_text(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const std::string& bytes) {
    if (bytes.size() <= piece_) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                          static_cast<std::uint32_t>(bytes.size()), bytes.data());
      return;
    }
    // Too large for one request: announce the size, then go piece by piece
    // as the requestor deletes each.
    std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &kRequestorEvents);
    auto size = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, a_.incr, 32, 1, &size);
    transfers_.push_back(Transfer{requestor, property, type, &bytes, 0, false, Clock::now() + job_.piece_wait});
  }

  void next_piece(xcb_window_t window, xcb_atom_t property) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const Transfer& t) { return t.requestor == window && t.property == property; });
    if (it == transfers_.end()) return;
    if (it->ended) {
      finish(it);
      return;
    }
    std::size_t n = std::min(piece_, it->bytes->size() - it->sent);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, it->type, 8, static_cast<std::uint32_t>(n),
                        it->bytes->data() + it->sent);
    it->sent += n;
    it->ended = n == 0;
    it->give_up = Clock::now() + job_.piece_wait;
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

  // The requestor's window is gone, and its transfers with it.
  void forget(xcb_window_t window) {
    std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == window; });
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
  bool lost_ = false;
  std::optional<std::optional<std::string>> latin1_;
  std::vector<Transfer> transfers_;
};

}  // namespace

void serve_x11_clipboard(ServeJob job) {
  Server(job).run();
  // A request often comes just before the notice that the clipboard was
  // taken. Closed at once after that answer, the connection could lose it,
  // and its requestor would wait for good: let the server handle it first.
  job.link->sync();
  job.link.reset();
  job.stop->mark_finished();
}

}  // namespace kw
