#include "app/platform/clipboard/x11_clipboard.h"

#include "common/spawn_thread.h"

namespace kw {

namespace {

// The server answers a property change at once; this only bounds a broken one.
constexpr std::chrono::seconds kServerWait{2};
// How long an unanswered read's connection waits for a late answer.
constexpr ClipboardReadLimits kLateAnswerWait{std::chrono::seconds(60), std::chrono::seconds(60)};

}  // namespace

X11Clipboard::X11Clipboard(std::string display, ClipboardReadLimits limits)
    : display_(std::move(display)), limits_(limits) {}

X11Clipboard::~X11Clipboard() {
  for (const auto& weak : threads_) {
    if (std::shared_ptr<ThreadStop> thread = weak.lock()) {
      thread->stop();
      thread->wait_finished();
    }
  }
}

std::optional<std::string> X11Clipboard::read_text() {
  ClipboardRead read = read_x11_clipboard(display_, limits_);
  std::shared_ptr<ThreadStop> stop;
  if (read.unanswered && (stop = new_stop())) {
    start(std::move(stop), [late = std::move(read.unanswered)](std::shared_ptr<ThreadStop> stop) mutable {
      await_late_answer(*late, kLateAnswerWait, stop->wake_fd());
      late.reset();  // closed before the end is reported
    });
  }
  return read.text;
}

bool X11Clipboard::write_text(const std::string& text) {
  std::shared_ptr<ThreadStop> stop = new_stop();
  if (!stop) return false;
  std::unique_ptr<X11Link> link = X11Link::open(display_);
  if (!link) return false;
  std::optional<xcb_timestamp_t> now = link->server_time(X11Link::Clock::now() + kServerWait);
  if (!now) return false;
  const X11Atoms& a = link->atoms();
  xcb_set_selection_owner(link->connection(), link->window(), a.clipboard, *now);
  if (link->selection_owner(a.clipboard) != link->window()) return false;
  // The previous text's thread has its notice from the server: it takes no
  // new requests and ends once its transfers under way have.
  auto job = std::make_shared<ServeJob>(ServeJob{std::move(link), *now, text, piece_bytes_, piece_wait_, nullptr});
  start(std::move(stop), [job](std::shared_ptr<ThreadStop> stop) {
    job->stop = std::move(stop);
    serve_x11_clipboard(std::move(*job));
  });
  return true;
}

std::shared_ptr<ThreadStop> X11Clipboard::new_stop() {
  auto stop = std::make_shared<ThreadStop>();
  if (stop->wake_fd() < 0) return nullptr;
  return stop;
}

void X11Clipboard::start(std::shared_ptr<ThreadStop> stop, std::function<void(std::shared_ptr<ThreadStop>)> body) {
  std::erase_if(threads_, [](const std::weak_ptr<ThreadStop>& t) { return t.expired(); });
  threads_.push_back(stop);
  spawn_detached([body = std::move(body), stop = std::move(stop)]() mutable {
    std::shared_ptr<ThreadStop> mine = stop;
    body(std::move(stop));
    mine->mark_finished();
  });
}

}  // namespace kw
