// What other programs get from a text the layer wrote: the forms it is
// offered in, its pieces, and transfers that go on after the clipboard has
// changed hands. Against Xvfb, with xclip and readers of our own.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/platform/clipboard/x11_clipboard.h"
#include "app/platform/clipboard/x11_clipboard_serve.h"
#include "app/platform/clipboard/x11_link.h"
#include "support/x_selection.h"
#include "x_display_test.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::paste;
using test::read_selection;
using test::SelectionReply;
using test::XclipOwner;

using X11ClipboardServeTest = XDisplayTest;

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(X11ClipboardServeTest, OffersTheTextInEveryFormThatHoldsIt) {
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> latin1;  // nothing: beyond ISO 8859-1
  } cases[] = {
      {"Latin-1 text", "caf\u00e9 \u00a0\u00ff\n  two", "caf\xe9 \xa0\xff\n  two"s},
      {"ASCII", "plain", "plain"s},
      {"beyond Latin-1", "caf\u00e9 \u2713", std::nullopt},
      {"emoji", "\U0001F600", std::nullopt},
  };
  X11Clipboard clipboard(display_.name());
  for (const auto& c : cases) {
    ASSERT_TRUE(clipboard.write_text(c.text)) << c.what;
    std::vector<std::string> targets = test::atom_names(display_, read_selection(display_, "TARGETS"));
    for (const char* always : {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "text/plain;charset=utf-8"}) {
      EXPECT_TRUE(has(targets, always)) << c.what << ": " << always;
    }
    EXPECT_EQ(has(targets, "STRING"), c.latin1.has_value()) << c.what;
    EXPECT_EQ(has(targets, "TEXT"), c.latin1.has_value()) << c.what;
    EXPECT_EQ(paste(display_, "clipboard", "UTF8_STRING").out, c.text) << c.what;
    EXPECT_EQ(paste(display_, "clipboard", "text/plain;charset=utf-8").out, c.text) << c.what;
    for (const char* latin1_target : {"STRING", "TEXT"}) {
      test::ToolResult pasted = paste(display_, "clipboard", latin1_target);
      if (c.latin1) {
        EXPECT_EQ(pasted.status, 0) << c.what << ": " << latin1_target;
        EXPECT_EQ(pasted.out, *c.latin1) << c.what << ": " << latin1_target;
        SelectionReply reply = read_selection(display_, latin1_target);
        EXPECT_EQ(reply.type, "STRING") << c.what << ": " << latin1_target;
        EXPECT_EQ(reply.format, 8) << c.what;
      } else {
        EXPECT_NE(pasted.status, 0) << c.what << ": " << latin1_target;
      }
    }
    for (const char* other : {"image/png", "COMPOUND_TEXT", "text/plain"}) {
      EXPECT_NE(paste(display_, "clipboard", other).status, 0) << c.what << ": " << other;
    }
    SelectionReply utf8 = read_selection(display_, "UTF8_STRING");
    EXPECT_EQ(utf8.type, "UTF8_STRING") << c.what;
  }
}

TEST_F(X11ClipboardServeTest, TellsWhenItTookTheClipboard) {
  X11Clipboard clipboard(display_.name());
  ASSERT_TRUE(clipboard.write_text("first"));
  SelectionReply first = read_selection(display_, "TIMESTAMP");
  ASSERT_TRUE(first.answered);
  EXPECT_EQ(first.type, "INTEGER");
  EXPECT_EQ(first.format, 32);
  ASSERT_EQ(first.bytes.size(), 4u);
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(clipboard.write_text("second"));
  SelectionReply second = read_selection(display_, "TIMESTAMP");
  ASSERT_EQ(second.bytes.size(), 4u);
  std::uint32_t t1 = 0, t2 = 0;
  std::memcpy(&t1, first.bytes.data(), 4);
  std::memcpy(&t2, second.bytes.data(), 4);
  EXPECT_NE(t1, 0u);
  EXPECT_GT(t2, t1);
}

TEST_F(X11ClipboardServeTest, AnswersSeveralTargetsAtOnce) {
  X11Clipboard clipboard(display_.name());
  const std::string big = std::string(300 * 1024, 'a') + "\u00e9";  // in pieces as UTF-8 and Latin-1
  const struct {
    const char* what;
    std::string text;
    std::string latin1;
  } cases[] = {{"short", "caf\u00e9", "caf\xe9"}, {"in pieces", big, std::string(300 * 1024, 'a') + "\xe9"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(clipboard.write_text(c.text));
    std::optional<std::vector<SelectionReply>> parts =
        test::read_multiple(display_, {"UTF8_STRING", "image/png", "STRING", "TIMESTAMP", "TEXT", "MULTIPLE"});
    ASSERT_TRUE(parts) << c.what;
    ASSERT_EQ(parts->size(), 6u);
    EXPECT_TRUE((*parts)[0].answered && (*parts)[0].ended && (*parts)[0].bytes == c.text) << c.what;
    EXPECT_EQ((*parts)[0].type, "UTF8_STRING") << c.what;
    EXPECT_FALSE((*parts)[1].answered) << c.what;
    EXPECT_TRUE((*parts)[2].ended && (*parts)[2].bytes == c.latin1) << c.what;
    EXPECT_EQ((*parts)[2].type, "STRING") << c.what;
    EXPECT_EQ((*parts)[3].type, "INTEGER") << c.what;
    EXPECT_TRUE((*parts)[4].ended && (*parts)[4].bytes == c.latin1) << c.what;
    EXPECT_FALSE((*parts)[5].answered) << c.what;
  }
  ASSERT_TRUE(clipboard.write_text("caf\u00e9 \u2713"));
  std::optional<std::vector<SelectionReply>> parts = test::read_multiple(display_, {"STRING", "UTF8_STRING"});
  ASSERT_TRUE(parts);
  EXPECT_FALSE((*parts)[0].answered);
  EXPECT_EQ((*parts)[1].bytes, "caf\u00e9 \u2713");
}

TEST_F(X11ClipboardServeTest, TextsAboveAQuarterMebibyteGoInPiecesOfThatSize) {
  constexpr std::size_t kPiece = 256 * 1024;
  const struct {
    std::size_t size;
    std::vector<std::size_t> pieces;  // none: one reply
  } cases[] = {
      {kPiece, {}},
      {kPiece + 1, {kPiece, 1, 0}},
      {4 * kPiece + 1000, {kPiece, kPiece, kPiece, kPiece, 1000, 0}},
  };
  X11Clipboard clipboard(display_.name());
  for (const auto& c : cases) {
    std::string text = test::sample_text(c.size);
    ASSERT_TRUE(clipboard.write_text(text));
    SelectionReply reply = read_selection(display_, "UTF8_STRING");
    EXPECT_EQ(reply.incr, !c.pieces.empty()) << c.size;
    EXPECT_EQ(reply.pieces, c.pieces) << c.size;
    if (reply.incr) EXPECT_EQ(reply.announced, c.size);
    EXPECT_TRUE(reply.ended && reply.bytes == text) << c.size;
    EXPECT_TRUE(paste(display_, "clipboard").out == text) << c.size;
  }
  // The Latin-1 form goes by its own size.
  std::string latin1(kPiece + 10, '\xe9');
  std::string text;
  for (std::size_t i = 0; i < kPiece + 10; ++i) text += "\u00e9";
  ASSERT_TRUE(clipboard.write_text(text));
  SelectionReply reply = read_selection(display_, "STRING");
  EXPECT_EQ(reply.pieces, (std::vector<std::size_t>{kPiece, 10, 0}));
  EXPECT_TRUE(reply.bytes == latin1);
}

// A reader as slow as a busy program: one piece every 0.1 s.
struct SlowReader {
  explicit SlowReader(const test::XvfbDisplay& display)
      : thread([this, &display] {
          reply = read_selection(display, "UTF8_STRING", 100ms, [this](std::size_t n) { taken = n; });
        }) {}
  ~SlowReader() {
    if (thread.joinable()) thread.join();
  }
  SelectionReply finish() {
    thread.join();
    return reply;
  }
  std::atomic<std::size_t> taken{0};
  SelectionReply reply;
  std::thread thread;
};

TEST_F(X11ClipboardServeTest, APasteUnderWayEndsWholeAfterTheClipboardChangesHands) {
  const std::string text = test::sample_text(10 * 1024 * 1024);
  ASSERT_EQ(text.size(), 10'485'760u);
  for (const char* how : {"another program copies", "the window copies again"}) {
    X11Clipboard clipboard(display_.name());
    ASSERT_TRUE(clipboard.write_text(text));
    test::WindowWatch first_owner(display_, test::clipboard_owner(display_));
    SlowReader reader(display_);
    std::unique_ptr<XclipOwner> other;
    std::string now_pasted;
    if (how == "another program copies"s) {
      // Under way: some of it taken, not all.
      ASSERT_TRUE(eventually([&] { return reader.taken >= 1'000'000; }, 20s));
      other = std::make_unique<XclipOwner>(display_, "clipboard", "x");
      ASSERT_TRUE(other->ok());
      now_pasted = "x";
    } else {
      ASSERT_TRUE(eventually([&] { return reader.taken >= 5'500'000; }, 20s));
      ASSERT_TRUE(clipboard.write_text("second \u2713"));
      now_pasted = "second \u2713";
    }
    // The new text is served while the old one still goes out.
    EXPECT_LT(reader.taken, text.size()) << how;
    EXPECT_EQ(paste(display_, "clipboard").out, now_pasted) << how;
    EXPECT_FALSE(first_owner.gone()) << how;
    SelectionReply reply = reader.finish();
    EXPECT_TRUE(reply.ended) << how;
    EXPECT_EQ(reply.bytes.size(), 10'485'760u) << how;
    EXPECT_TRUE(reply.bytes == text) << how;
    // Its last transfer done, the old text's connection closes.
    EXPECT_TRUE(first_owner.gone(2s)) << how;
    EXPECT_EQ(paste(display_, "clipboard").out, now_pasted) << how;
  }
}

// Starts an INCR transfer of the clipboard on a connection of the test's own
// and takes the first piece: a reader that then stops.
std::unique_ptr<X11Link> begin_transfer(const test::XvfbDisplay& display) {
  std::unique_ptr<X11Link> link = X11Link::open(display.name());
  if (!link) return nullptr;
  const X11Atoms& a = link->atoms();
  xcb_convert_selection(link->connection(), link->window(), a.clipboard, a.utf8_string, a.transfer, XCB_CURRENT_TIME);
  int new_values = 0;
  while (XcbEvent e = link->next_event(X11Link::Clock::now() + 5s)) {
    std::uint8_t type = event_type(*e);
    bool value = type == XCB_SELECTION_NOTIFY;
    if (type == XCB_PROPERTY_NOTIFY) {
      value = reinterpret_cast<xcb_property_notify_event_t*>(e.get())->state == XCB_PROPERTY_NEW_VALUE;
    }
    if (!value) continue;
    (void)link->take_property(link->window(), a.transfer);  // the announcement, then the first piece
    if (++new_values == 3) return link;  // notify, the announcement's change, the first piece
  }
  return nullptr;
}

TEST_F(X11ClipboardServeTest, AnOldTransferEndsWhenItsReaderGoesOrFallsSilent) {
  for (const char* how : {"reader gone", "reader silent"}) {
    const bool gone = how == "reader gone"s;
    X11Clipboard clipboard(display_.name());
    // A reader that goes ends the transfer long before the piece wait would.
    clipboard.set_piece_wait(gone ? 30s : 600ms);
    ASSERT_TRUE(clipboard.write_text(test::sample_text(1 << 20)));
    test::WindowWatch first_owner(display_, test::clipboard_owner(display_));
    std::unique_ptr<X11Link> reader = begin_transfer(display_);
    // About the reader's last word (the piece wait runs from the last piece).
    auto last_taken = std::chrono::steady_clock::now();
    ASSERT_TRUE(reader) << how;
    ASSERT_TRUE(clipboard.write_text("next"));
    if (gone) reader.reset();
    // Waits no longer than the reader lives or speaks.
    if (!gone) {
      std::this_thread::sleep_for(200ms);
      EXPECT_FALSE(first_owner.gone()) << how;
    }
    EXPECT_TRUE(first_owner.gone(20s)) << how;
    if (!gone) EXPECT_GE(std::chrono::steady_clock::now() - last_taken, 400ms);
    EXPECT_EQ(paste(display_, "clipboard").out, "next") << how;
  }
}

// A request and, right behind it, the notice that another program took the
// clipboard: the request is answered and the serving thread ends at once.
// The answer must reach the requestor all the same (closed straight after
// it, the connection lost it now and then, and the paste hung).
TEST_F(X11ClipboardServeTest, TheAnswerJustBeforeTheClipboardChangesHandsArrives) {
  using Clock = X11Link::Clock;
  int unanswered = 0;
  for (int round = 0; round < 60; ++round) {
    std::unique_ptr<X11Link> owner = X11Link::open(display_.name());
    std::unique_ptr<X11Link> requestor = X11Link::open(display_.name());
    std::unique_ptr<X11Link> taker = X11Link::open(display_.name());
    ASSERT_TRUE(owner && requestor && taker);
    const X11Atoms& a = requestor->atoms();  // the owner's link goes with the serving thread
    std::optional<xcb_timestamp_t> owned_at = owner->server_time(Clock::now() + 5s);
    ASSERT_TRUE(owned_at);
    xcb_set_selection_owner(owner->connection(), owner->window(), a.clipboard, *owned_at);
    ASSERT_EQ(owner->selection_owner(a.clipboard), owner->window());
    xcb_convert_selection(requestor->connection(), requestor->window(), a.clipboard, a.utf8_string, a.transfer,
                          XCB_CURRENT_TIME);
    requestor->sync();
    xcb_set_selection_owner(taker->connection(), taker->window(), a.clipboard, XCB_CURRENT_TIME);
    ASSERT_EQ(taker->selection_owner(a.clipboard), taker->window());

    auto stop = std::make_shared<ThreadStop>();
    ServeJob job{std::move(owner), *owned_at, "answered", kClipboardPieceBytes, kClipboardPieceWait, stop};
    std::thread serving([&job] { serve_x11_clipboard(std::move(job)); });
    serving.join();  // both events were waiting: it ends without more

    std::optional<xcb_atom_t> property;
    while (XcbEvent e = requestor->next_event(Clock::now() + 2s)) {
      if (event_type(*e) != XCB_SELECTION_NOTIFY) continue;
      property = reinterpret_cast<xcb_selection_notify_event_t*>(e.get())->property;
      break;
    }
    if (!property) {
      ++unanswered;
      continue;
    }
    ASSERT_EQ(*property, a.transfer) << round;
    std::optional<X11Property> value = requestor->take_property(requestor->window(), a.transfer);
    ASSERT_TRUE(value) << round;
    EXPECT_EQ(value->bytes, "answered") << round;
  }
  EXPECT_EQ(unanswered, 0);
}

// A poll() that fails for good ends the serving thread; it must not spin.
// Here the failure is EINVAL: a limit of one open descriptor, below the two
// the thread polls (the X connection and its wake descriptor), while the
// test's own connection, polling one, still works.
TEST_F(X11ClipboardServeTest, APollFailureEndsTheServingThreadWithoutSpinning) {
  X11Clipboard clipboard(display_.name());
  // UBSan checks a thread's state's type as the thread ends, through a pipe
  // that the limit below forbids; a serving thread that ended before it
  // leaves that check known.
  ASSERT_TRUE(clipboard.write_text("first"));
  test::WindowWatch first(display_, test::clipboard_owner(display_));
  ASSERT_TRUE(clipboard.write_text("text"));
  ASSERT_TRUE(first.gone(2s));
  test::WindowWatch owner(display_, test::clipboard_owner(display_));
  std::unique_ptr<X11Link> link = X11Link::open(display_.name());
  ASSERT_TRUE(link);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  auto cpu = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  rlimit one = saved;
  one.rlim_cur = 1;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &one), 0);
  auto before = cpu();
  // A request wakes the thread; its next poll() fails.
  xcb_convert_selection(link->connection(), link->window(), link->atoms().clipboard, link->atoms().utf8_string,
                        link->atoms().transfer, XCB_CURRENT_TIME);
  xcb_flush(link->connection());
  std::this_thread::sleep_for(500ms);
  auto used = cpu() - before;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_LT(used, 150ms);
  EXPECT_TRUE(owner.gone(2s));
}

}  // namespace
}  // namespace kw
