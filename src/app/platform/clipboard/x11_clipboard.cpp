#include "app/platform/clipboard/x11_clipboard.h"

#include "common/spawn_thread.h"

namespace kw {

namespace {

// The server answers a property change at once; this only bounds a broken one.
constexpr std::chrono::seconds kServerWait{2};
// How long an unanswered read's connection waits for a late answer.
constexpr ClipboardReadLimits kLateAnswerWait{std::chrono::seconds(60), std::chrono::seconds(60)};

void stop_and_wait(ThreadStop& thread) {
  thread.stop();
  thread.wait_finished();
}

}  // namespace

X11Clipboard::X11Clipboard(std::string display, ClipboardReadLimits limits)
    : display_(std::move(display)), limits_(limits) {}

X11Clipboard::~X11Clipboard() {
  stop_serving();
  for (const auto& thread : awaiting_) stop_and_wait(*thread);
}

std::optional<std::string> X11Clipboard::read_text() {
  ClipboardRead read = read_x11_clipboard(display_, limits_);
  if (read.unanswered) await_in_background(std::move(read.unanswered));
  return read.text;
}

bool X11Clipboard::write_text(const std::string& text) {
  auto stop = std::make_shared<ThreadStop>();
  if (stop->wake_fd() < 0) return false;
  std::unique_ptr<X11Link> link = X11Link::open(display_);
  if (!link) return false;
  std::optional<xcb_timestamp_t> now = link->server_time(X11Link::Clock::now() + kServerWait);
  if (!now) return false;
  const X11Atoms& a = link->atoms();
  xcb_set_selection_owner(link->connection(), link->window(), a.clipboard, *now);
  if (link->selection_owner(a.clipboard) != link->window()) return false;
  // The new owner is in place; the previous text's thread has had its
  // notice from the server and ends now at the latest.
  stop_serving();
  serving_ = stop;
  auto job = std::make_shared<ServeJob>(ServeJob{std::move(link), *now, text, piece_bytes_, stop});
  spawn_detached([job] { serve_x11_clipboard(std::move(*job)); });
  return true;
}

void X11Clipboard::stop_serving() {
  if (!serving_) return;
  stop_and_wait(*serving_);
  serving_.reset();
}

void X11Clipboard::await_in_background(std::shared_ptr<UnansweredRead> read) {
  std::erase_if(awaiting_, [](const std::shared_ptr<ThreadStop>& t) { return t->finished(); });
  auto stop = std::make_shared<ThreadStop>();
  if (stop->wake_fd() < 0) return;  // closes the connection now
  awaiting_.push_back(stop);
  spawn_detached([read, stop]() mutable {
    await_late_answer(*read, kLateAnswerWait, stop->wake_fd());
    read.reset();  // closed before the end is reported
    stop->mark_finished();
  });
}

}  // namespace kw
