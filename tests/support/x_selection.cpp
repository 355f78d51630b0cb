/*
 * Drives X selections in tests from both sides. XclipOwner, paste and set_cut_buffer use the xclip
 * and xprop tools. read_selection, read_multiple and atom_names request CLIPBOARD over a
 * connection of their own and take the reply, following INCR pieces. ScriptedOwner owns CLIPBOARD
 * from a thread of its own and answers requests with scripted forms, delays and piece sizes.
 * WindowWatch waits for a window to be destroyed.
 */
#include "support/x_selection.h"

#include <signal.h>

#include <algorithm>

#include <cstring>
#include <fstream>
#include <thread>

#include "app/platform/clipboard/x11_link.h"

namespace kw::test {

using namespace std::chrono_literals;

XclipOwner::XclipOwner(const XvfbDisplay& display, const std::string& selection, const std::string& bytes,
                       const std::string& target) {
  // The bytes go through a file in the object's own directory, so any byte, NUL included, reaches
  // xclip unchanged.
  std::string file = dir_.path() + "/bytes";
  std::ofstream(file, std::ios::binary) << bytes;
  ProcessSpec spec;
  spec.argv = {"xclip", "-quiet", "-selection", selection};
  if (!target.empty()) spec.argv.insert(spec.argv.end(), {"-t", target});
  spec.argv.insert(spec.argv.end(), {"-i", file});
  spec.env = {display.env()};
  process_ = std::make_unique<TestProcess>(spec);
  auto until = std::chrono::steady_clock::now() + 10s;
  // The selection is ready once a TARGETS request succeeds. ok_ stays false if xclip exits or 10 s
  // pass first.
  while (std::chrono::steady_clock::now() < until && process_->running()) {
    if (paste(display, selection, "TARGETS").status == 0) {
      ok_ = true;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
}

XclipOwner::~XclipOwner() {
  resume();  // a stopped program would not see the end signal
  process_->stop();
}

// Stopping the owner leaves requests unanswered, which lets tests make requestors wait on a silent
// owner.
void XclipOwner::pause() { kill(process_->pid(), SIGSTOP); }
void XclipOwner::resume() { kill(process_->pid(), SIGCONT); }

// With an empty target, xclip picks its own default target.
ToolResult paste(const XvfbDisplay& display, const std::string& selection, const std::string& target) {
  std::vector<std::string> argv = {"xclip", "-o", "-selection", selection};
  if (!target.empty()) argv.insert(argv.end(), {"-t", target});
  return run_tool(argv, {display.env()}, 10s);
}

std::string paste_until(const XvfbDisplay& display, const std::string& selection, const std::string& text,
                        std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  std::string last;
  // At least one paste is made. The last text read is returned even when it never matched, so the
  // caller can compare and show it.
  while ((last = paste(display, selection).out) != text && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(50ms);
  }
  return last;
}

// With a UTF-8 literal each line is 13 bytes for one-digit numbers: for size 20 one line fits, the
// second would reach 26, and 7 'x' fill the rest up to exactly 20.
std::string sample_text(std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0;; ++i) {
    std::string line = "line " + std::to_string(i) + " \u00e9\u2713\n";
    if (text.size() + line.size() > size) break;
    text += line;
  }
  text.append(size - text.size(), 'x');
  return text;
}

void set_cut_buffer(const XvfbDisplay& display, const std::string& text) {
  // 8s makes xprop store the text as an 8-bit STRING.
  run_tool({"xprop", "-root", "-f", "CUT_BUFFER0", "8s", "-set", "CUT_BUFFER0", text}, {display.env()}, 10s);
}

namespace {

using Clock = X11Link::Clock;

xcb_atom_t intern(xcb_connection_t* c, const std::string& name) {
  // only_if_exists is 0, so a name the server does not know yet gets created. NONE comes back only
  // when no reply arrives.
  std::unique_ptr<xcb_intern_atom_reply_t, XcbFree> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string name_of(xcb_connection_t* c, xcb_atom_t atom) {
  std::unique_ptr<xcb_get_atom_name_reply_t, XcbFree> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
  if (!reply) return "";
  return std::string(xcb_get_atom_name_name(reply.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

std::vector<xcb_atom_t> atoms_in(const std::string& bytes) {
  // Four bytes make one 32-bit atom, taken in host order: 10 bytes give 2 atoms and the last 2
  // bytes are dropped.
  std::vector<xcb_atom_t> atoms(bytes.size() / 4);
  std::memcpy(atoms.data(), bytes.data(), atoms.size() * 4);
  return atoms;
}

// The property the owner answered our request for `target` in; nothing when
// no answer came in time.
std::optional<xcb_atom_t> await_notify(X11Link& link, xcb_atom_t target, std::chrono::milliseconds silence) {
  // Each wait is `silence` from now, so the loop ends only after a gap with no event at all. Other
  // events keep it going. The property returned may be NONE, which means the owner refused.
  while (XcbEvent e = link.next_event(Clock::now() + silence)) {
    if (event_type(*e) != XCB_SELECTION_NOTIFY) continue;
    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e.get());
    if (n->requestor == link.window() && n->target == target) return n->property;
  }
  return std::nullopt;
}

// Takes the reply on `property`, and its pieces when it announced INCR.
SelectionReply take_reply(X11Link& link, xcb_atom_t property, std::chrono::milliseconds pause,
                          const std::function<void(std::size_t)>& progress, std::chrono::milliseconds silence) {
  xcb_connection_t* c = link.connection();
  SelectionReply out;
  // The first value either holds the whole answer or, typed INCR, a 32-bit size announcement.
  std::optional<X11Property> value = link.take_property(link.window(), property);
  if (!value) return out;
  out.answered = true;
  if (value->type != link.atoms().incr) {
    out.type = name_of(c, value->type);
    out.format = value->format;
    out.bytes = std::move(value->bytes);
    out.ended = true;
    return out;
  }
  out.incr = true;
  if (value->bytes.size() >= 4) {
    std::uint32_t size = 0;
    std::memcpy(&size, value->bytes.data(), 4);
    out.announced = size;
  }
  // Each new value on the property is the next piece. Waiting `pause` before taking it slows this
  // requestor down for tests. A gap of `silence` returns with ended false.
  while (XcbEvent e = link.next_event(Clock::now() + silence)) {
    if (event_type(*e) != XCB_PROPERTY_NOTIFY) continue;
    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
    if (p->window != link.window() || p->atom != property || p->state != XCB_PROPERTY_NEW_VALUE) continue;
    std::this_thread::sleep_for(pause);
    std::optional<X11Property> piece = link.take_property(link.window(), property);
    if (!piece) return out;
    // The type and format come from the first piece; the INCR announcement carries only the size.
    if (out.type.empty()) {
      out.type = name_of(c, piece->type);
      out.format = piece->format;
    }
    out.pieces.push_back(piece->bytes.size());
    // A zero-length piece ends the transfer, and its 0 is kept in pieces.
    if (piece->bytes.empty()) {
      out.ended = true;
      return out;
    }
    out.bytes += piece->bytes;
    if (progress) progress(out.bytes.size());
  }
  return out;
}

}  // namespace

SelectionReply read_selection(const XvfbDisplay& display, const std::string& target, std::chrono::milliseconds pause,
                              const std::function<void(std::size_t)>& progress, std::chrono::milliseconds silence) {
  std::unique_ptr<X11Link> link = X11Link::open(display.name());
  if (!link) return {};
  xcb_atom_t t = intern(link->connection(), target);
  // Always the CLIPBOARD selection, answered into the link's transfer property.
  xcb_convert_selection(link->connection(), link->window(), link->atoms().clipboard, t, link->atoms().transfer,
                        XCB_CURRENT_TIME);
  std::optional<xcb_atom_t> property = await_notify(*link, t, silence);
  // A refusal, a lost link or no answer all give a default reply whose answered is false.
  if (!property || *property == XCB_ATOM_NONE) return {};
  return take_reply(*link, *property, pause, progress, silence);
}

std::optional<std::vector<SelectionReply>> read_multiple(const XvfbDisplay& display,
                                                         const std::vector<std::string>& targets) {
  std::unique_ptr<X11Link> link = X11Link::open(display.name());
  if (!link) return std::nullopt;
  xcb_connection_t* c = link->connection();
  const X11Atoms& a = link->atoms();
  std::vector<xcb_atom_t> pairs;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    pairs.push_back(intern(c, targets[i]));
    // Each target gets a property of its own, so the answers cannot overwrite one another.
    pairs.push_back(intern(c, "KW_TEST_PART_" + std::to_string(i)));
  }
  xcb_atom_t list = intern(c, "KW_TEST_MULTIPLE");
  // The pairs list has to be on our window before the request, because the owner reads it from
  // there.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, link->window(), list, a.atom_pair, 32,
                      static_cast<std::uint32_t>(pairs.size()), pairs.data());
  xcb_convert_selection(c, link->window(), a.clipboard, a.multiple, list, XCB_CURRENT_TIME);
  std::optional<xcb_atom_t> property = await_notify(*link, a.multiple, std::chrono::seconds(10));
  if (!property || *property != list) return std::nullopt;
  std::optional<X11Property> answered = link->take_property(link->window(), list);
  if (!answered) return std::nullopt;
  std::vector<xcb_atom_t> back = atoms_in(answered->bytes);
  // The owner writes the list back with NONE in the property slot of every target it refused. Any
  // other length means the answer cannot be matched to targets.
  if (back.size() != pairs.size()) return std::nullopt;
  std::vector<SelectionReply> out;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (back[2 * i + 1] == XCB_ATOM_NONE) {
      out.emplace_back();
      continue;
    }
    // Answers are taken in target order with no pause, each INCR transfer finishing before the
    // next starts.
    out.push_back(take_reply(*link, back[2 * i + 1], std::chrono::milliseconds(0), {}, std::chrono::seconds(10)));
  }
  return out;
}

std::vector<std::string> atom_names(const XvfbDisplay& display, const SelectionReply& targets_reply) {
  std::unique_ptr<X11Link> link = X11Link::open(display.name());
  std::vector<std::string> out;
  // A TARGETS reply is a list of 32-bit atoms, so any other format gives an empty list.
  if (!link || targets_reply.format != 32) return out;
  for (xcb_atom_t atom : atoms_in(targets_reply.bytes)) out.push_back(name_of(link->connection(), atom));
  return out;
}

ScriptedOwner::ScriptedOwner(const XvfbDisplay& display, OwnerScript script) : script_(std::move(script)) {
  // The owner runs on its own thread so it can answer requests made by the test's thread.
  thread_ = std::thread([this, name = display.name()] { run(name); });
  auto until = std::chrono::steady_clock::now() + 10s;
  while (!started_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  // ok_ is false when the thread could not connect, did not get ownership, or took longer than 10
  // s.
  ok_ = started_;
}

ScriptedOwner::~ScriptedOwner() {
  // run checks stop_ at least every 20 ms and in each 5 ms slice of its delays, so join waits only
  // briefly.
  stop_ = true;
  thread_.join();
}

void ScriptedOwner::run(std::string display) {
  std::unique_ptr<X11Link> link = X11Link::open(display);
  if (!link) return;
  xcb_connection_t* c = link->connection();
  const X11Atoms& a = link->atoms();
  std::vector<xcb_atom_t> offered;
  std::vector<xcb_atom_t> types;
  // offered and types run parallel to script_.forms. A form with no type of its own is answered
  // with its target's name as the type.
  for (const auto& form : script_.forms) {
    offered.push_back(intern(c, form.target));
    types.push_back(intern(c, form.type.empty() ? form.target : form.type));
  }
  xcb_set_selection_owner(c, link->window(), a.clipboard, XCB_CURRENT_TIME);
  // Reading the owner back confirms the server accepted the claim before started_ lets the
  // constructor return.
  if (link->selection_owner(a.clipboard) != link->window()) return;
  started_ = true;
  auto wait = [&](std::chrono::milliseconds d) {
    auto until = Clock::now() + d;
    while (!stop_ && Clock::now() < until) std::this_thread::sleep_for(5ms);
  };
  struct Incr {
    xcb_window_t window;
    xcb_atom_t property;
    xcb_atom_t type;
    // Points into script_.forms, which lives as long as this thread because the destructor joins
    // before script_ goes.
    const std::string* bytes;
    std::size_t sent;
    bool ended;
  };
  std::vector<Incr> incrs;
  while (!stop_ && !link->broken()) {
    XcbEvent e = link->next_event(Clock::now() + 20ms);
    if (!e) continue;
    if (event_type(*e) == XCB_SELECTION_REQUEST) {
      auto* req = reinterpret_cast<xcb_selection_request_event_t*>(e.get());
      wait(script_.answer_delay);
      // A request with no property gets its answer in a property named after the target.
      xcb_atom_t property = req->property != XCB_ATOM_NONE ? req->property : req->target;
      if (req->target == a.targets) {
        std::vector<xcb_atom_t> list = offered;
        // TARGETS comes first in the list, followed by each offered target.
        list.insert(list.begin(), a.targets);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(list.size()), list.data());
      } else if (auto form = std::find(offered.begin(), offered.end(), req->target); form != offered.end()) {
        // Counts data answers only: TARGETS requests and refusals do not add to it.
        ++replies_;
        auto index = static_cast<std::size_t>(form - offered.begin());
        const std::string& bytes = script_.forms[index].bytes;
        xcb_atom_t type = types[index];
        // A piece_bytes of 0 never goes incremental. Otherwise only data longer than one piece
        // does.
        if (script_.piece_bytes == 0 || bytes.size() <= script_.piece_bytes) {
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, type, 8,
                              static_cast<std::uint32_t>(bytes.size()), bytes.data());
        } else {
          const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
          // The requestor's property changes must reach this connection, because its deletions
          // drive the pieces.
          xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &mask);
          // A nonzero announced size replaces the real one, so tests can announce a size that does
          // not match the data.
          auto size = static_cast<std::uint32_t>(script_.announced != 0 ? script_.announced : bytes.size());
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, a.incr, 32, 1, &size);
          incrs.push_back({req->requestor, property, type, &bytes, 0, false});
        }
      } else {
        // A target that is not offered is refused by answering with property NONE.
        property = XCB_ATOM_NONE;
      }
      xcb_selection_notify_event_t notify{};
      notify.response_type = XCB_SELECTION_NOTIFY;
      notify.time = req->time;
      notify.requestor = req->requestor;
      notify.selection = req->selection;
      notify.target = req->target;
      notify.property = property;
      xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
      xcb_flush(c);
    } else if (event_type(*e) == XCB_PROPERTY_NOTIFY) {
      auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
      // Only deletions matter: the requestor deletes the property once it has taken a piece.
      if (p->state != XCB_PROPERTY_DELETE) continue;
      auto it = std::find_if(incrs.begin(), incrs.end(),
                             [&](const Incr& i) { return i.window == p->window && i.property == p->atom; });
      if (it == incrs.end()) continue;
      // This deletion is of the final empty piece, so the transfer is over and its entry goes.
      if (it->ended) {
        incrs.erase(it);
        continue;
      }
      wait(script_.piece_delay);
      // With piece_bytes 4 and 10 bytes, the pieces are 4, 4, 2 and then 0. The empty piece marks
      // the end.
      std::size_t n = std::min(script_.piece_bytes, it->bytes->size() - it->sent);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, it->window, it->property, it->type, 8,
                          static_cast<std::uint32_t>(n), it->bytes->data() + it->sent);
      it->sent += n;
      it->ended = n == 0;
      xcb_flush(c);
    }
  }
}

struct WindowWatch::Link {
  std::unique_ptr<X11Link> x;
};

WindowWatch::WindowWatch(const XvfbDisplay& display, std::uint32_t window)
    : link_(std::make_unique<Link>(Link{X11Link::open(display.name())})), window_(window) {
  if (!link_->x) return;
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Events are selected through the watch's own connection, and the flush puts the mask on the
  // server before gone() is called.
  xcb_change_window_attributes(link_->x->connection(), window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(link_->x->connection());
}

WindowWatch::~WindowWatch() = default;

bool WindowWatch::gone(std::chrono::milliseconds wait) {
  // Without a connection, gone() is always false.
  if (!link_->x) return false;
  auto until = Clock::now() + wait;
  while (!gone_) {
    XcbEvent e = link_->x->next_event(until);
    // No event before `until` ends the wait. A destruction seen earlier stays in gone_ for later
    // calls.
    if (!e) break;
    auto type = event_type(*e);
    if (type == XCB_DESTROY_NOTIFY && reinterpret_cast<xcb_destroy_notify_event_t*>(e.get())->window == window_) {
      gone_ = true;
    }
    // An error (response type 0) naming the window, such as when it was already gone as the mask
    // was set, counts as gone too.
    if (type == 0 && reinterpret_cast<xcb_generic_error_t*>(e.get())->resource_id == window_) gone_ = true;
  }
  return gone_;
}

std::uint32_t clipboard_owner(const XvfbDisplay& display) {
  std::unique_ptr<X11Link> link = X11Link::open(display.name());
  // 0 when no connection could be made.
  if (!link) return 0;
  return link->selection_owner(link->atoms().clipboard);
}

}  // namespace kw::test
