#include "app/platform/clipboard/x11_clipboard_read.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/platform/clipboard/x11_link.h"
#include "common/utf8_encode.h"

namespace kw {

namespace {

using Clock = X11Link::Clock;

// What became of one conversion request.
enum class Outcome { Converted, Refused, Failed, TooLong };

struct Conversion {
  Outcome outcome = Outcome::Failed;
  X11Property value;
};

}  // namespace

// Asks the owner to convert the clipboard into our window's property and
// collects the answer, piece by piece for an incremental transfer, taking
// at most kClipboardReadMaxBytes. Knows where it stopped when the owner
// fell silent or sent too much.
class UnansweredRead {
 public:
  UnansweredRead(std::unique_ptr<X11Link> link, ClipboardReadLimits limits)
      : link_(std::move(link)), limits_(limits), end_(Clock::now() + limits.total) {}

  // Whether the owner may still be answering or sending pieces: we stopped
  // before it did.
  bool owner_may_send() const { return stage_ != Stage::Done && last_wait_ != WaitEnd::Failed && !link_->broken(); }

  Conversion convert(xcb_atom_t target) {
    const X11Atoms& a = link_->atoms();
    target_ = target;
    stage_ = Stage::Answer;
    too_long_ = false;
    xcb_convert_selection(link_->connection(), link_->window(), a.clipboard, target, a.transfer, XCB_CURRENT_TIME);
    return collect();
  }

  // Goes on from where we stopped, with new limits, throwing the rest away.
  void drain(ClipboardReadLimits limits, int wake_fd) {
    limits_ = limits;
    end_ = Clock::now() + limits.total;
    wake_fd_ = wake_fd;
    discard_ = true;
    (void)collect();
  }

 private:
  enum class Stage { Answer, Pieces, Done };

  Conversion collect() {
    if (stage_ == Stage::Answer) {
      std::optional<xcb_atom_t> property = wait_for_answer();
      if (!property) return {};
      stage_ = Stage::Done;
      if (*property == XCB_ATOM_NONE) return {Outcome::Refused, {}};
      std::optional<X11Property> value = link_->take_property(link_->window(), *property, room());
      if (!value) return {};
      if (value->type != link_->atoms().incr) {
        if (value->cut) return {Outcome::TooLong, {}};
        return {Outcome::Converted, std::move(*value)};
      }
      // Deleting the announcement (done) asks for the first piece. Its
      // size is a lower bound of the whole.
      stage_ = Stage::Pieces;
      pieces_ = X11Property{XCB_ATOM_NONE, 8, {}, false};
      std::uint32_t announced = 0;
      if (value->format == 32 && value->bytes.size() >= 4) std::memcpy(&announced, value->bytes.data(), 4);
      too_long_ = announced > kClipboardReadMaxBytes;
    }
    return collect_pieces();
  }

  std::size_t room() const {
    if (discard_ || too_long_) return 0;
    return kClipboardReadMaxBytes - std::min(kClipboardReadMaxBytes, pieces_.bytes.size());
  }

  Clock::time_point quiet_deadline() const { return std::min(Clock::now() + limits_.quiet, end_); }

  XcbEvent next_event() {
    Waited w = link_->wait_event(quiet_deadline(), wake_fd_);
    last_wait_ = w.end;
    return std::move(w.event);
  }

  // The property the owner answered in (XCB_ATOM_NONE: refused); nothing
  // when no answer came in time.
  std::optional<xcb_atom_t> wait_for_answer() {
    while (XcbEvent e = next_event()) {
      if (event_type(*e) != XCB_SELECTION_NOTIFY) continue;
      auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e.get());
      if (n->requestor != link_->window() || n->selection != link_->atoms().clipboard || n->target != target_) continue;
      return n->property;
    }
    return std::nullopt;
  }

  // The pieces of an incremental transfer; an empty piece ends it.
  Conversion collect_pieces() {
    const X11Atoms& a = link_->atoms();
    // Too long already: the rest is for the thread that drains it.
    if (too_long_ && !discard_) return {Outcome::TooLong, {}};
    while (XcbEvent e = next_event()) {
      if (event_type(*e) != XCB_PROPERTY_NOTIFY) continue;
      auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
      if (p->window != link_->window() || p->atom != a.transfer || p->state != XCB_PROPERTY_NEW_VALUE) continue;
      std::optional<X11Property> piece = link_->take_property(link_->window(), a.transfer, room());
      if (!piece) {
        stage_ = Stage::Done;
        return {};
      }
      if (pieces_.type == XCB_ATOM_NONE) {
        pieces_.type = piece->type;
        pieces_.format = piece->format;
      }
      if (piece->bytes.empty() && !piece->cut) {
        stage_ = Stage::Done;
        if (too_long_) return {Outcome::TooLong, {}};
        return {Outcome::Converted, std::move(pieces_)};
      }
      pieces_.bytes += piece->bytes;
      if (piece->cut) {
        too_long_ = true;
        if (!discard_) return {Outcome::TooLong, {}};
      }
    }
    return {};
  }

  std::unique_ptr<X11Link> link_;
  ClipboardReadLimits limits_;
  Clock::time_point end_;
  int wake_fd_ = -1;
  xcb_atom_t target_ = XCB_ATOM_NONE;
  Stage stage_ = Stage::Done;
  WaitEnd last_wait_ = WaitEnd::Event;
  bool too_long_ = false;  // more than we take: the rest is thrown away
  bool discard_ = false;   // nothing more is kept
  X11Property pieces_;
};

namespace {

// The text targets to ask for, best first, from the owner's TARGETS answer.
std::vector<xcb_atom_t> text_targets(const X11Atoms& a, const Conversion& targets) {
  const std::vector<xcb_atom_t> best_first = {a.utf8_string, a.text_plain_utf8, XCB_ATOM_STRING};
  if (targets.outcome != Outcome::Converted || targets.value.format != 32) return best_first;
  std::vector<xcb_atom_t> offered(targets.value.bytes.size() / 4);
  std::memcpy(offered.data(), targets.value.bytes.data(), offered.size() * 4);
  std::vector<xcb_atom_t> wanted;
  for (xcb_atom_t t : best_first) {
    if (std::find(offered.begin(), offered.end(), t) != offered.end()) wanted.push_back(t);
  }
  return wanted;
}

// The reply as UTF-8 by its type, whatever was asked for; nothing when it
// is not text.
std::optional<std::string> reply_text(const X11Atoms& a, X11Property& reply) {
  if (reply.format != 8) return std::nullopt;
  if (reply.type == a.utf8_string || reply.type == a.text_plain_utf8) return std::move(reply.bytes);
  if (reply.type == XCB_ATOM_STRING) return latin1_to_utf8(reply.bytes);
  return std::nullopt;
}

// No text; the connection goes on draining when the owner may still send.
ClipboardRead stopped(std::shared_ptr<UnansweredRead> read) {
  ClipboardRead out;
  if (read->owner_may_send()) out.unanswered = std::move(read);
  return out;
}

}  // namespace

ClipboardRead read_x11_clipboard(const std::string& display, ClipboardReadLimits limits) {
  std::unique_ptr<X11Link> link = X11Link::open(display);
  if (!link) return {};
  const X11Atoms a = link->atoms();
  if (link->selection_owner(a.clipboard) == XCB_WINDOW_NONE) return {std::string(), nullptr};
  auto read = std::make_shared<UnansweredRead>(std::move(link), limits);
  Conversion targets = read->convert(a.targets);
  if (targets.outcome == Outcome::Failed || targets.outcome == Outcome::TooLong) {
    return stopped(std::move(read));
  }
  for (xcb_atom_t target : text_targets(a, targets)) {
    Conversion reply = read->convert(target);
    if (reply.outcome == Outcome::Failed || reply.outcome == Outcome::TooLong) {
      return stopped(std::move(read));
    }
    if (reply.outcome == Outcome::Refused) continue;
    std::optional<std::string> text = reply_text(a, reply.value);
    if (!text) continue;
    // ISO 8859-1 grows in UTF-8.
    if (text->size() > kClipboardReadMaxBytes) return {std::nullopt, nullptr};
    return {std::move(text), nullptr};
  }
  return {std::string(), nullptr};
}

void await_late_answer(UnansweredRead& read, ClipboardReadLimits limits, int wake_fd) { read.drain(limits, wake_fd); }

}  // namespace kw
