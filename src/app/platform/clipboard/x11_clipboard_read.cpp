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
enum class Outcome { Converted, Refused, Failed };

struct Conversion {
  Outcome outcome = Outcome::Failed;
  X11Property value;
};

}  // namespace

// Asks the owner to convert the clipboard into our window's property and
// collects the answer, piece by piece for an incremental transfer. Knows
// where it stopped when the owner fell silent.
class UnansweredRead {
 public:
  UnansweredRead(std::unique_ptr<X11Link> link, ClipboardReadLimits limits)
      : link_(std::move(link)), limits_(limits), end_(Clock::now() + limits.total) {}

  X11Link& link() { return *link_; }
  bool timed_out() const { return !link_->broken(); }

  Conversion convert(xcb_atom_t target) {
    const X11Atoms& a = link_->atoms();
    target_ = target;
    stage_ = Stage::Answer;
    xcb_convert_selection(link_->connection(), link_->window(), a.clipboard, target, a.transfer, XCB_CURRENT_TIME);
    return collect();
  }

  // Goes on from where the owner fell silent, with new limits.
  Conversion resume(ClipboardReadLimits limits, int wake_fd) {
    limits_ = limits;
    end_ = Clock::now() + limits.total;
    wake_fd_ = wake_fd;
    return collect();
  }

 private:
  enum class Stage { Answer, Pieces };

  Conversion collect() {
    if (stage_ == Stage::Answer) {
      std::optional<xcb_atom_t> property = wait_for_answer();
      if (!property) return {};
      if (*property == XCB_ATOM_NONE) return {Outcome::Refused, {}};
      std::optional<X11Property> value = link_->take_property(link_->window(), *property);
      if (!value) return {};
      if (value->type != link_->atoms().incr) return {Outcome::Converted, std::move(*value)};
      // Deleting the announcement (done) asks for the first piece.
      stage_ = Stage::Pieces;
      pieces_ = X11Property{value->type, 8, {}};
    }
    return collect_pieces();
  }

  Clock::time_point quiet_deadline() const { return std::min(Clock::now() + limits_.quiet, end_); }

  // The property the owner answered in (XCB_ATOM_NONE: refused); nothing
  // when no answer came in time.
  std::optional<xcb_atom_t> wait_for_answer() {
    while (XcbEvent e = link_->next_event(quiet_deadline(), wake_fd_)) {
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
    while (XcbEvent e = link_->next_event(quiet_deadline(), wake_fd_)) {
      if (event_type(*e) != XCB_PROPERTY_NOTIFY) continue;
      auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
      if (p->window != link_->window() || p->atom != a.transfer || p->state != XCB_PROPERTY_NEW_VALUE) continue;
      std::optional<X11Property> piece = link_->take_property(link_->window(), a.transfer);
      if (!piece) return {};
      if (piece->bytes.empty()) return {Outcome::Converted, std::move(pieces_)};
      if (pieces_.bytes.empty()) {
        pieces_.type = piece->type;
        pieces_.format = piece->format;
      }
      pieces_.bytes += piece->bytes;
    }
    return {};
  }

  std::unique_ptr<X11Link> link_;
  ClipboardReadLimits limits_;
  Clock::time_point end_;
  int wake_fd_ = -1;
  xcb_atom_t target_ = XCB_ATOM_NONE;
  Stage stage_ = Stage::Answer;
  X11Property pieces_;
};

namespace {

// The text targets to ask for, best first, from the owner's TARGETS answer.
std::vector<xcb_atom_t> text_targets(const X11Atoms& a, const Conversion& targets) {
  if (targets.outcome == Outcome::Refused || targets.value.format != 32) return {a.utf8_string, XCB_ATOM_STRING};
  std::vector<xcb_atom_t> offered(targets.value.bytes.size() / 4);
  std::memcpy(offered.data(), targets.value.bytes.data(), offered.size() * 4);
  std::vector<xcb_atom_t> wanted;
  for (xcb_atom_t t : {a.utf8_string, static_cast<xcb_atom_t>(XCB_ATOM_STRING)}) {
    if (std::find(offered.begin(), offered.end(), t) != offered.end()) wanted.push_back(t);
  }
  return wanted;
}

// What is left when the owner did not answer: no text, and the connection
// still waiting for it when it only timed out.
ClipboardRead no_answer(std::shared_ptr<UnansweredRead> read) {
  ClipboardRead out;
  if (read->timed_out()) out.unanswered = std::move(read);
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
  if (targets.outcome == Outcome::Failed) return no_answer(std::move(read));
  for (xcb_atom_t target : text_targets(a, targets)) {
    Conversion text = read->convert(target);
    if (text.outcome == Outcome::Failed) return no_answer(std::move(read));
    if (text.outcome == Outcome::Refused || text.value.format != 8) continue;
    if (target == XCB_ATOM_STRING) return {latin1_to_utf8(text.value.bytes), nullptr};
    return {std::move(text.value.bytes), nullptr};
  }
  return {std::string(), nullptr};
}

void await_late_answer(UnansweredRead& read, ClipboardReadLimits limits, int wake_fd) {
  (void)read.resume(limits, wake_fd);
}

}  // namespace kw
