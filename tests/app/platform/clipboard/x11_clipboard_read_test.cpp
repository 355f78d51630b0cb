// How the layer reads another program's text: which form it asks for, how
// it goes by the reply's type, how long it waits and how much it takes.
// Against Xvfb, with xclip and owners of our own.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <thread>

#include "app/platform/clipboard/x11_clipboard.h"
#include "app/platform/clipboard/x11_link.h"
#include "support/x_selection.h"
#include "x_display_test.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using test::OwnerScript;
using test::paste;
using test::ScriptedOwner;
using test::XclipOwner;

using X11ClipboardReadTest = XDisplayTest;

TEST_F(X11ClipboardReadTest, TakesTheBestTextFormAndGoesByTheReplysType) {
  const struct {
    const char* what;
    std::vector<test::OwnerForm> forms;
    std::string read;
  } cases[] = {
      {"UTF-8 before the others",
       {{"STRING", "latin"}, {"text/plain;charset=utf-8", "plain"}, {"UTF8_STRING", "utf8 \u2713"}},
       "utf8 \u2713"},
      {"text/plain;charset=utf-8 before STRING",
       {{"STRING", "latin"}, {"text/plain;charset=utf-8", "plain \u2713"}},
       "plain \u2713"},
      {"text/plain;charset=utf-8 only", {{"text/plain;charset=utf-8", "only plain \u2713"}}, "only plain \u2713"},
      {"STRING only, as Latin-1", {{"STRING", "caf\xe9 \xa0"}}, "caf\u00e9 \u00a0"},
      {"a STRING reply to UTF8_STRING is Latin-1", {{"UTF8_STRING", "caf\xe9", "STRING"}}, "caf\u00e9"},
      {"a reply that is not text gives way to the next form",
       {{"UTF8_STRING", "\x89PNG", "image/png"}, {"STRING", "next form"}},
       "next form"},
      {"a text form typed ATOM gives way too",
       {{"UTF8_STRING", "odd", "ATOM"}, {"text/plain;charset=utf-8", "plain"}},
       "plain"},
      {"neither text form", {{"image/png", "\x89PNG"}, {"text/plain", "ascii"}}, ""},
  };
  X11Clipboard clipboard(display_.name());
  for (const auto& c : cases) {
    ScriptedOwner owner(display_, OwnerScript{c.forms});
    ASSERT_TRUE(owner.ok()) << c.what;
    EXPECT_EQ(clipboard.read_text(), c.read) << c.what;
  }
}

// A text of the hub's largest size is read whole; one byte more is not
// read at all, and the owner keeps serving it.
TEST_F(X11ClipboardReadTest, ReadsUpToSixteenMebibytesAndNothingBeyond) {
  constexpr std::size_t kMax = 16 * 1024 * 1024;
  const struct {
    const char* what;
    std::string bytes;
    std::string target;
    std::optional<std::size_t> read;  // nothing: too long
  } cases[] = {
      {"at the limit", test::sample_text(kMax), "", kMax},
      {"a byte beyond", test::sample_text(kMax + 1), "", std::nullopt},
      {"Latin-1 that grows beyond in UTF-8", std::string(kMax / 2 + 1, '\xe9'), "STRING", std::nullopt},
      {"Latin-1 that stays within", std::string(kMax / 2, '\xe9'), "STRING", kMax},
  };
  X11Clipboard clipboard(display_.name());
  for (const auto& c : cases) {
    XclipOwner owner(display_, "clipboard", c.bytes, c.target);
    ASSERT_TRUE(owner.ok()) << c.what;
    std::optional<std::string> text = clipboard.read_text();
    EXPECT_EQ(text.has_value(), c.read.has_value()) << c.what;
    if (text && c.read) EXPECT_EQ(text->size(), *c.read) << c.what;
    if (text && c.target.empty()) EXPECT_TRUE(*text == c.bytes) << c.what;
    EXPECT_TRUE(owner.running()) << c.what;
    EXPECT_EQ(paste(display_, "clipboard", "TARGETS").status, 0) << c.what;
  }
}

TEST_F(X11ClipboardReadTest, TooLongInPiecesIsNotReadAndTheOwnerGoesOn) {
  // The announced size is only a lower bound: the pieces bring more.
  OwnerScript script{{{"UTF8_STRING", std::string(16 * 1024 * 1024 + 1, 'a')}}, 0ms, 4 * 1024 * 1024, 0ms, 1000};
  ScriptedOwner owner(display_, script);
  ASSERT_TRUE(owner.ok());
  X11Clipboard clipboard(display_.name());
  EXPECT_EQ(clipboard.read_text(), std::nullopt);
  // Within the limit, the same owner is read whole.
  OwnerScript within{{{"UTF8_STRING", std::string(16 * 1024 * 1024, 'a')}}, 0ms, 4 * 1024 * 1024, 0ms, 1000};
  ScriptedOwner second(display_, within);
  ASSERT_TRUE(second.ok());
  std::optional<std::string> text = clipboard.read_text();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 16u * 1024 * 1024);
}

// The shipped second of owner silence: an answer at 0.8 s is read, one at
// 1.3 s is not, and the press is over before 1.3 s.
TEST_F(X11ClipboardReadTest, WaitsOneSecondForASilentOwner) {
  const struct {
    std::chrono::milliseconds delay;
    bool read;
  } cases[] = {{800ms, true}, {1300ms, false}};
  for (const auto& c : cases) {
    OwnerScript script{{{"UTF8_STRING", "slow \u2713"}}, c.delay};
    ScriptedOwner owner(display_, script);
    ASSERT_TRUE(owner.ok());
    X11Clipboard clipboard(display_.name());
    auto start = Clock::now();
    std::optional<std::string> text = clipboard.read_text();
    auto took = Clock::now() - start;
    EXPECT_EQ(text == "slow \u2713", c.read) << c.delay.count();
    if (!c.read) {
      EXPECT_FALSE(text && !text->empty());
      EXPECT_GE(took, 1000ms);
      EXPECT_LT(took, 1300ms);
    }
  }
}

// The shipped four seconds in all: a transfer that never pauses for a
// second is read when done by 3.3 s, and given up at 4 s otherwise.
TEST_F(X11ClipboardReadTest, GivesUpFourSecondsIntoATransfer) {
  const struct {
    std::size_t pieces;
    bool read;
  } cases[] = {{5, true}, {20, false}};
  for (const auto& c : cases) {
    std::string text = test::sample_text(c.pieces * 1000);
    OwnerScript script{{{"UTF8_STRING", text}}, 0ms, 1000, 550ms};
    ScriptedOwner owner(display_, script);
    ASSERT_TRUE(owner.ok());
    X11Clipboard clipboard(display_.name());
    auto start = Clock::now();
    std::optional<std::string> read = clipboard.read_text();
    auto took = Clock::now() - start;
    EXPECT_EQ(read == text, c.read) << c.pieces;
    if (c.read) {
      EXPECT_LT(took, 4000ms);
    } else {
      EXPECT_FALSE(read && !read->empty());
      EXPECT_GE(took, 3900ms);
      EXPECT_LT(took, 4500ms);
    }
  }
}

TEST_F(X11ClipboardReadTest, AnOwnerThatDoesNotAnswerKeepsTheClipboard) {
  XclipOwner owner(display_, "clipboard", "still mine");
  ASSERT_TRUE(owner.ok());
  const std::uint32_t owner_window = test::clipboard_owner(display_);
  owner.pause();
  X11Clipboard clipboard(display_.name());
  auto start = Clock::now();
  std::optional<std::string> text = clipboard.read_text();
  auto took = Clock::now() - start;
  EXPECT_FALSE(text && !text->empty());
  EXPECT_GE(took, 1000ms);
  EXPECT_LT(took, 1300ms);
  EXPECT_EQ(test::clipboard_owner(display_), owner_window);
  owner.resume();
  EXPECT_EQ(paste(display_, "clipboard").out, "still mine");
  EXPECT_TRUE(owner.running());
}

int open_descriptors() {
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++n;
    closedir(dir);
  }
  return n;
}

// Each thread's wake descriptor and connection close when its job is done,
// not at the next read or write.
TEST_F(X11ClipboardReadTest, DescriptorsCloseWhenTheirWorkEnds) {
  X11Clipboard clipboard(display_.name());
  const int before = open_descriptors();
  {
    XclipOwner owner(display_, "clipboard", "late");
    ASSERT_TRUE(owner.ok());
    owner.pause();
    EXPECT_FALSE(clipboard.read_text());
    EXPECT_GT(open_descriptors(), before);  // still waiting for the late answer
    owner.resume();
    EXPECT_TRUE(eventually([&] { return open_descriptors() == before; }, 3s)) << open_descriptors() - before;
  }
  ASSERT_TRUE(clipboard.write_text("served"));
  EXPECT_GT(open_descriptors(), before);
  XclipOwner other(display_, "clipboard", "theirs");
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(eventually([&] { return open_descriptors() == before; }, 3s)) << open_descriptors() - before;
}

}  // namespace
}  // namespace kw
