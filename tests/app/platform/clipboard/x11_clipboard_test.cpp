// The X11 clipboard layer by itself against Xvfb, with xclip and xprop as
// the other programs on the display.
#include "app/platform/clipboard/x11_clipboard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <thread>

#include "app/platform/clipboard/x11_link.h"
#include "support/x_selection.h"
#include "support/xvfb_display.h"
#include "x_display_test.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::paste;
using test::paste_until;
using test::XclipOwner;

using X11ClipboardTest = XDisplayTest;

// Each case puts an xclip owner on CLIPBOARD, reads once, and compares both length and bytes. The
// stale cut buffer and the PRIMARY owner set up first must never be what comes back.
TEST_F(X11ClipboardTest, ReadsOnlyTheClipboardOwnersText) {
  // Old ways of sharing text that must never be read instead.
  test::set_cut_buffer(display_, "stale cut buffer");
  XclipOwner primary(display_, "primary", "only selected");
  ASSERT_TRUE(primary.ok());
  // target is the only type the owner offers, empty for xclip's default. read is what read_text
  // must return: an empty string, not std::nullopt, when nobody owns CLIPBOARD or nothing offered
  // is text, because the server itself is reachable.
  const struct {
    const char* what;
    std::optional<std::string> bytes;  // nothing: no owner
    std::string target;
    std::string read;
  } cases[] = {
      {"no owner", std::nullopt, "", ""},
      {"UTF-8 text", "h\u00e9llo \u2713\n  second line "s, "", "h\u00e9llo \u2713\n  second line "s},
      {"text holding NUL", "a\0b\0"s, "", "a\0b\0"s},
      {"Latin-1 only", "caf\xe9 \xa0"s, "STRING", "caf\u00e9 \u00a0"},
      {"an image only", "\x89PNG\r\n\x1a\n"s, "image/png", ""},
      {"1 MiB, in pieces", test::sample_text(1 << 20), "", test::sample_text(1 << 20)},
  };
  X11Clipboard clipboard(display_.name());
  for (const auto& c : cases) {
    std::unique_ptr<XclipOwner> owner;
    if (c.bytes) {
      owner = std::make_unique<XclipOwner>(display_, "clipboard", *c.bytes, c.target);
      ASSERT_TRUE(owner->ok()) << c.what;
    }
    std::optional<std::string> text = clipboard.read_text();
    ASSERT_TRUE(text) << c.what;
    // Comparing sizes first makes a truncated read show as a count, for example 1 instead of 4 for
    // "a\0b\0" cut at its first NUL.
    EXPECT_EQ(text->size(), c.read.size()) << c.what;
    EXPECT_TRUE(*text == c.read) << c.what;
    // Reading took nothing from anyone.
    if (owner) EXPECT_TRUE(owner->running()) << c.what;
    EXPECT_TRUE(primary.running()) << c.what;
    owner.reset();
    // Waits up to 5 s for the killed xclip to give up CLIPBOARD, so the next case does not find
    // the previous owner still answering.
    auto until = std::chrono::steady_clock::now() + 5s;
    while (owned() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  }
  // After all the reads, PRIMARY still holds its own text: reading CLIPBOARD left the other
  // selection alone.
  EXPECT_EQ(paste(display_, "primary").out, "only selected");
}

// Each write must be pasteable by xclip byte for byte, including the empty text and text with
// NULs, and must read back through the same object.
TEST_F(X11ClipboardTest, WrittenTextIsPastedWholeAndStaysAfterTheCall) {
  XclipOwner primary(display_, "primary", "only selected");
  ASSERT_TRUE(primary.ok());
  const test::NamedText cases[] = {
      {"short", "from the phone \u2713\n  two"},
      {"holding NUL", "before\0after\0"s},
      {"empty", ""},
      {"1 MiB, in pieces", test::sample_text(1 << 20)},
  };
  X11Clipboard clipboard(display_.name());
  for (const auto& c : cases) {
    ASSERT_TRUE(clipboard.write_text(c.text)) << c.what;
    std::string pasted = paste_until(display_, "clipboard", c.text);
    EXPECT_EQ(pasted.size(), c.text.size()) << c.what;
    EXPECT_TRUE(pasted == c.text) << c.what;
    // Our own read goes through the same server as anyone's.
    std::optional<std::string> read = clipboard.read_text();
    EXPECT_TRUE(read && *read == c.text) << c.what;
  }
  // Still there well after the last call.
  std::this_thread::sleep_for(3s);
  // After a 3 s pause the last case's 1 MiB must still paste, so the object keeps serving the text
  // after write_text has returned.
  EXPECT_TRUE(paste(display_, "clipboard").out == test::sample_text(1 << 20));
  EXPECT_EQ(paste(display_, "primary").out, "only selected");
  EXPECT_TRUE(primary.running());
}

// Setting the piece size to SIZE_MAX removes the class's own limit. The text must still go out as
// an INCR transfer because it is larger than one request may carry.
TEST_F(X11ClipboardTest, PiecesStayWithinTheServersRequestLimit) {
  std::unique_ptr<X11Link> link = X11Link::open(display_.name());
  ASSERT_TRUE(link);
  // Above what one request may carry, even with big requests (16 MiB on Xvfb).
  std::size_t limit = static_cast<std::size_t>(xcb_get_maximum_request_length(link->connection())) * 4;
  std::string text = test::sample_text(limit + limit / 4);
  X11Clipboard clipboard(display_.name());
  clipboard.set_piece_bytes(SIZE_MAX);
  ASSERT_TRUE(clipboard.write_text(text));
  EXPECT_TRUE(test::read_selection(display_, "UTF8_STRING").incr);
  std::string pasted = paste(display_, "clipboard").out;
  EXPECT_EQ(pasted.size(), text.size());
  EXPECT_TRUE(pasted == text);
}

TEST_F(X11ClipboardTest, AnotherProgramOrTheNextWriteTakesTheClipboard) {
  X11Clipboard clipboard(display_.name());
  ASSERT_TRUE(clipboard.write_text("first"));
  ASSERT_TRUE(clipboard.write_text("second"));
  EXPECT_EQ(paste(display_, "clipboard").out, "second");
  {
    XclipOwner other(display_, "clipboard", "theirs");
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(paste(display_, "clipboard").out, "theirs");
    // read_text returns the other owner's text, not the "second" this object wrote, so it does not
    // answer from its own copy after losing ownership.
    EXPECT_EQ(clipboard.read_text(), "theirs");
  }
  ASSERT_TRUE(clipboard.write_text("third"));
  EXPECT_EQ(paste(display_, "clipboard").out, "third");
}

// Destroying the object gives up CLIPBOARD, so nothing it wrote stays on the display.
TEST_F(X11ClipboardTest, TheTextLeavesWithTheClipboardObject) {
  {
    X11Clipboard clipboard(display_.name());
    ASSERT_TRUE(clipboard.write_text("short-lived"));
    ASSERT_TRUE(owned());
  }
  EXPECT_FALSE(owned());
}

TEST(X11ClipboardUnreachable, NoServerMeansNoTextAndNoWrite) {
  // The display number, from 60000 to 60999, comes from the pid and is one where the test expects
  // no server. read_text must then give std::nullopt rather than an empty string, and write_text
  // must report false.
  X11Clipboard clipboard(":" + std::to_string(60000 + getpid() % 1000));
  EXPECT_EQ(clipboard.read_text(), std::nullopt);
  EXPECT_FALSE(clipboard.write_text("text"));
}

}  // namespace
}  // namespace kw
