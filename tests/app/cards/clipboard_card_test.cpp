/*
 * Tests the clipboard card: its info-line text, the wall clock it reads, and the card drawn in
 * headless frames against a loopback hub. A MemoryClipboard takes the system clipboard's place, so
 * each test can set what "Send current" reads and count reads and writes. The fixture points the
 * app at the hub, which answers 204 to every request. Each test draws a HubSnapshot, finds a
 * button by its text among the trace items inside the card, and clicks it. It then checks the
 * toast, the in-memory clipboard and the requests the hub recorded.
 */
#include "app/cards/clipboard_card.h"

#include <gtest/gtest.h>

#include <set>

#include "app/platform/clipboard/sdl_clipboard.h"
#include "support/card_trace.h"
#include "support/loopback_http_server.h"
#include "support/window_frames.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Kind = TraceItem::Kind;
using test::LoopbackHttpServer;
using test::Reply;

// A clipboard in memory: what the card wrote, what it will read.
class MemoryClipboard final : public SystemClipboard {
 public:
  // text is what read_text returns. Setting reachable to false makes reads return nothing and
  // writes fail without touching text. Both counters count every call, reachable or not.
  std::optional<std::string> text;
  bool reachable = true;
  int reads = 0;
  int writes = 0;
  std::optional<std::string> read_text() override {
    ++reads;
    return reachable ? text : std::nullopt;
  }
  bool write_text(const std::string& t) override {
    ++writes;
    if (!reachable) return false;
    text = t;
    return true;
  }
};

// A snapshot whose only non-default part is the clipboard entry.
HubSnapshot with_entry(ClipboardEntry entry) {
  HubSnapshot s;
  s.clipboard = std::move(entry);
  return s;
}

// Ages below 60000 ms show in whole seconds, rounded down: 999 ms gives 0s and 61500 ms gives 1m.
// Later ages show only in minutes, so two days reads 2880m. A time ahead of the clock shows 0s.
// updatedAt 0 drops the age, while a missing clock with a nonzero updatedAt still shows 0s. An
// empty source reads "unknown", but spaces are kept. The count is of code points: "héllo" is 5 and
// the family emoji is 5.
TEST(ClipboardInfoLine, SourceCountAndAge) {
  constexpr std::uint64_t now = 1'700'000'000'000;
  struct Case {
    ClipboardEntry entry;
    std::optional<std::uint64_t> clock;
    const char* line;
  } cases[] = {
      {{"h\u00e9llo", "Pixel 8", now - 61'500}, now, "From Pixel 8 \u00b7 5 chars \u00b7 1m ago"},
      {{"ok", "", 0}, now, "From unknown \u00b7 2 chars"},
      {{"ok", "  ", 0}, now, "From    \u00b7 2 chars"},
      {{"x", "a", now}, now, "From a \u00b7 1 chars \u00b7 0s ago"},
      {{"x", "a", now - 999}, now, "From a \u00b7 1 chars \u00b7 0s ago"},
      {{"x", "a", now - 59'999}, now, "From a \u00b7 1 chars \u00b7 59s ago"},
      {{"x", "a", now - 60'000}, now, "From a \u00b7 1 chars \u00b7 1m ago"},
      {{"x", "a", now - 3'600'000}, now, "From a \u00b7 1 chars \u00b7 60m ago"},
      {{"x", "a", now - 2 * 86'400'000ull}, now, "From a \u00b7 1 chars \u00b7 2880m ago"},
      {{"x", "a", now + 5'000}, now, "From a \u00b7 1 chars \u00b7 0s ago"},
      {{"x", "a", 1}, std::nullopt, "From a \u00b7 1 chars \u00b7 0s ago"},
      {{"x", "a", 0}, std::nullopt, "From a \u00b7 1 chars"},
      // A family emoji of five code points, a combining accent of two.
      {{"\U0001F468\u200D\U0001F469\u200D\U0001F467", "a", 0}, now, "From a \u00b7 5 chars"},
      {{"e\u0301", "a", 0}, now, "From a \u00b7 2 chars"},
      {{"", "a", 0}, now, "From a \u00b7 0 chars"},
      {{std::string(12345, 'z'), "a", 0}, now, "From a \u00b7 12345 chars"},
  };
  // Prints the case's text and time so a failure names its row.
  for (const Case& c : cases) {
    EXPECT_EQ(clipboard_info_line(c.entry, c.clock), c.line) << c.entry.text << " / " << c.entry.updatedAt;
  }
}

// The reading must fall between two system_clock readings taken just before and just after it.
TEST(ClipboardInfoLine, WallClockIsMillisecondsSinceTheEpoch) {
  using namespace std::chrono;
  auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  std::optional<std::uint64_t> clock = wall_clock_ms();
  auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  ASSERT_TRUE(clock);
  EXPECT_GE(*clock, static_cast<std::uint64_t>(before));
  EXPECT_LE(*clock, static_cast<std::uint64_t>(after));
}

class ClipboardCard : public ::testing::Test {
 protected:
  // The catch-all 204 lets every click's request succeed. hub_url sends the card's requests to the
  // loopback server, and the GUI reads and writes clipboard_.
  void SetUp() override {
    hub_.otherwise(Reply::status(204));
    w_.app().hub_url = hub_.base_url();
    w_.ui().gui().clipboard = &clipboard_;
  }

  // On a missing card this records a failure and returns an empty item, so later lookups fail
  // instead of crashing.
  TraceItem card() {
    auto c = test::card_titled(w_.trace(), kClipboardTitle);
    EXPECT_TRUE(c);
    return c.value_or(TraceItem{});
  }
  // Only buttons whose rectangles lie inside the card count, so a button with the same text
  // elsewhere is not matched.
  TraceItem button(const char* text) {
    for (const TraceItem& b : test::items_inside(w_.trace(), card(), Kind::Button)) {
      if (b.text == text) return b;
    }
    ADD_FAILURE() << "no button " << text;
    return TraceItem{};
  }
  std::optional<std::string> toast() { return w_.app().toast ? std::optional(w_.app().toast->text) : std::nullopt; }
  // No request beyond the `n` already seen arrives for a while.
  void expect_no_more_than(std::size_t n) { EXPECT_FALSE(hub_.wait_for_requests(n + 1, 300ms)); }

  // Members are destroyed in reverse order, so w_ goes first and clipboard_, whose address the GUI
  // holds, outlives it.
  LoopbackHttpServer hub_;
  MemoryClipboard clipboard_;
  test::WindowFrames w_;
};

// With 18 points of padding and 8 between buttons, Copy ends at the card's right edge minus 18 +
// 64 + 8 = 90.
TEST_F(ClipboardCard, HeadingWithThreeButtonsAtTheRightEdge) {
  w_.draw(HubSnapshot{});
  TraceItem c = card();
  const TraceItem* title = w_.trace().find_text(kClipboardTitle);
  const TraceItem* subtitle = w_.trace().find_text(kClipboardSubtitle);
  ASSERT_TRUE(title && subtitle);
  EXPECT_FLOAT_EQ(title->min.x, c.min.x + 18.0f);
  EXPECT_FLOAT_EQ(title->min.y, c.min.y + 18.0f);
  EXPECT_FLOAT_EQ(title->size, 18.0f);
  EXPECT_FLOAT_EQ(subtitle->size, 12.0f);

  TraceItem clear = button(kClearClipboardButton);
  TraceItem copy = button(kCopyClipboardButton);
  TraceItem send = button(kSendClipboardButton);
  // Read from the left: Send current, Copy, Clear; Clear at the inner right edge.
  EXPECT_FLOAT_EQ(clear.max.x, c.max.x - 18.0f);
  EXPECT_FLOAT_EQ(copy.max.x, clear.min.x - 8.0f);
  EXPECT_FLOAT_EQ(send.max.x, copy.min.x - 8.0f);
  EXPECT_FLOAT_EQ(clear.max.x - clear.min.x, 64.0f);
  EXPECT_FLOAT_EQ(clear.max.y - clear.min.y, 30.0f);
  EXPECT_FLOAT_EQ(copy.max.x - copy.min.x, 64.0f);
  EXPECT_FLOAT_EQ(send.max.x - send.min.x, 124.0f);
  EXPECT_FLOAT_EQ(send.max.y - send.min.y, 30.0f);
  // Clear and Copy share the white outlined style. Send is the only accent-filled button and has
  // no stroke.
  for (const TraceItem* b : {&clear, &copy}) {
    EXPECT_EQ(b->color, WHITE);
    EXPECT_EQ(b->text_color, TEXT_DARK);
    EXPECT_EQ(b->stroke, CARD_BORDER);
    EXPECT_FLOAT_EQ(b->rounding, 9.0f);
  }
  EXPECT_EQ(send.color, ACCENT);
  EXPECT_EQ(send.text_color, WHITE);
  EXPECT_FALSE(send.stroke);
  EXPECT_FLOAT_EQ(send.rounding, 9.0f);
  // The row centres the buttons on the heading.
  float heading_middle = (title->min.y + subtitle->max.y) / 2;
  EXPECT_NEAR((clear.min.y + clear.max.y) / 2, heading_middle, 1.0f);
}

// An empty text counts as no entry even when it has a source and time, so no "From" line is drawn.
// The empty-state frame starts 3 + 8 points below the subtitle.
TEST_F(ClipboardCard, EmptyTextShowsOnlyTheEmptyState) {
  w_.draw(with_entry({"", "Pixel 8", 1234}));
  TraceItem c = card();
  const TraceItem* subtitle = w_.trace().find_text(kClipboardSubtitle);
  const TraceItem* title = w_.trace().find_text(kNoClipboardTitle);
  const TraceItem* hint = w_.trace().find_text("Send text from a phone or use \xE2\x80\x9CSend current\xE2\x80\x9D.");
  ASSERT_TRUE(subtitle && title && hint);
  EXPECT_EQ(title->color, TEXT_DARK);
  EXPECT_EQ(hint->color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(hint->size, kSmallTextSize);
  std::vector<TraceItem> frames = test::items_inside(w_.trace(), c, Kind::Frame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].color, SURFACE_SOFT);
  EXPECT_FLOAT_EQ(frames[0].min.y, subtitle->max.y + 3.0f + 8.0f);
  EXPECT_FLOAT_EQ(frames[0].max.x, c.max.x - 18.0f);
  // Nothing else: the card ends with the empty state.
  EXPECT_FLOAT_EQ(c.max.y, frames[0].max.y + 18.0f);
  // The three heading buttons stay in the empty state.
  EXPECT_EQ(test::items_inside(w_.trace(), c, Kind::Button).size(), 3u);
  for (const TraceItem& t : test::items_inside(w_.trace(), c, Kind::Text)) {
    EXPECT_EQ(t.text.find("From "), std::string::npos) << t.text;
  }
}

// The box sits 3 points below the info line and pads the text by 12 on each side. One 13-point
// line therefore makes a box 37 points tall.
TEST_F(ClipboardCard, InfoLineAndASmallTextBox) {
  w_.draw(with_entry({"h\u00e9llo", "Pixel 8", 0}));
  TraceItem c = card();
  const TraceItem* subtitle = w_.trace().find_text(kClipboardSubtitle);
  const TraceItem* info = w_.trace().find_text("From Pixel 8 \u00b7 5 chars");
  const TraceItem* text = w_.trace().find_text("h\u00e9llo");
  ASSERT_TRUE(subtitle && info && text);
  EXPECT_EQ(info->color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(info->size, kSmallTextSize);
  EXPECT_FLOAT_EQ(info->min.y, subtitle->max.y + 3.0f + 8.0f);
  EXPECT_FLOAT_EQ(info->min.x, c.min.x + 18.0f);
  EXPECT_EQ(text->color, TEXT_DARK);
  EXPECT_EQ(text->family, FontFamily::Monospace);
  EXPECT_FLOAT_EQ(text->size, 13.0f);

  std::vector<TraceItem> frames = test::items_inside(w_.trace(), c, Kind::Frame);
  ASSERT_EQ(frames.size(), 1u);
  const TraceItem& box = frames[0];
  EXPECT_EQ(box.color, SURFACE_SOFT);
  EXPECT_FALSE(box.stroke);
  EXPECT_FLOAT_EQ(box.rounding, 10.0f);
  EXPECT_FLOAT_EQ(box.min.y, info->max.y + 3.0f);
  EXPECT_FLOAT_EQ(text->min.x - box.min.x, 12.0f);
  EXPECT_FLOAT_EQ(text->min.y - box.min.y, 12.0f);
  // A short text makes a small box: as tall and about as wide as the text.
  EXPECT_FLOAT_EQ(box.max.y - box.min.y, 13.0f + 24.0f);
  EXPECT_LT(box.max.x - box.min.x, 120.0f);
  EXPECT_FLOAT_EQ(c.max.y, box.max.y + 18.0f);
}

// Forty lines would need 520 points, but the box is capped at 110 plus its 24 points of padding.
TEST_F(ClipboardCard, TallTextScrollsInsideA110PointBox) {
  std::string tall;
  for (int i = 0; i < 40; ++i) tall += "line " + std::to_string(i) + "\n";
  w_.draw(with_entry({tall, "Laptop", 0}));
  float footer_with_tall = w_.trace().find_text("KestorWillow 1.0.0 \u00b7 Local network only")->min.y;
  std::vector<TraceItem> frames = test::items_inside(w_.trace(), card(), Kind::Frame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_FLOAT_EQ(frames[0].max.y - frames[0].min.y, 110.0f + 24.0f);

  // Eight lines need 104 points: the box still fits them whole.
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += "line\n";
  w_.draw(with_entry({eight, "Laptop", 0}));
  frames = test::items_inside(w_.trace(), card(), Kind::Frame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_FLOAT_EQ(frames[0].max.y - frames[0].min.y, 8 * 13.0f + 24.0f);
  float footer_with_eight = w_.trace().find_text("KestorWillow 1.0.0 \u00b7 Local network only")->min.y;
  // The footer moves up by the 6 points the box shrank, so the card's height follows the box.
  EXPECT_FLOAT_EQ(footer_with_tall - footer_with_eight, 110.0f - 8 * 13.0f);
}

// 120 words wrap, so the box reaches within 40 points of the card's inner right edge, never past
// it, and is taller than two lines.
TEST_F(ClipboardCard, LongLineWrapsAtTheCardWidth) {
  std::string words;
  for (int i = 0; i < 120; ++i) words += "word ";
  w_.draw(with_entry({words, "Laptop", 0}));
  TraceItem c = card();
  std::vector<TraceItem> frames = test::items_inside(w_.trace(), c, Kind::Frame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_LE(frames[0].max.x, c.max.x - 18.0f);
  EXPECT_GT(frames[0].max.x, c.max.x - 18.0f - 40.0f);
  EXPECT_GT(frames[0].max.y - frames[0].min.y, 2 * 13.0f + 24.0f);
}

// The toast is checked before the request arrives, so it is set at the click itself.
TEST_F(ClipboardCard, ClearSendsOneDeleteAndSaysSo) {
  w_.draw(HubSnapshot{});
  w_.click(button(kClearClipboardButton));
  EXPECT_EQ(toast(), kClipboardClearedToast);
  ASSERT_TRUE(hub_.wait_for_requests(1, 5s));
  auto r = hub_.requests()[0];
  EXPECT_EQ(r.request_line, "DELETE /api/clipboard HTTP/1.1");
  EXPECT_TRUE(r.body.empty());
  expect_no_more_than(1);
}

// The text is copied byte for byte, with no trimming, and the hub is never called.
TEST_F(ClipboardCard, CopyWritesTheEntryToTheSystemClipboard) {
  w_.draw(with_entry({"  two lines\nsecond ", "Pixel 8", 0}));
  w_.click(button(kCopyClipboardButton));
  EXPECT_EQ(clipboard_.text, "  two lines\nsecond ");
  EXPECT_EQ(clipboard_.writes, 1);
  EXPECT_EQ(toast(), kCopiedToast);

  // An empty entry is copied as empty text.
  clipboard_.text = "old";
  w_.draw(with_entry({"", "", 0}));
  w_.click(button(kCopyClipboardButton));
  EXPECT_EQ(clipboard_.text, "");
  EXPECT_EQ(toast(), kCopiedToast);

  clipboard_.reachable = false;
  w_.draw(with_entry({"abc", "", 0}));
  w_.click(button(kCopyClipboardButton));
  EXPECT_EQ(toast(), kNoLocalClipboardToast);
  EXPECT_EQ(hub_.request_count(), 0u);
}

// "Send current" reads the system clipboard once and ignores the shown entry. Quotes and newlines
// are JSON-escaped, the non-ASCII text goes out raw, and the source is always "Desktop".
TEST_F(ClipboardCard, SendCurrentPostsTheTextExactlyAsRead) {
  w_.draw(with_entry({"shown entry", "Pixel 8", 0}));
  clipboard_.text = "  say \"hi\"\n\u65e5\u672c ";
  w_.click(button(kSendClipboardButton));
  EXPECT_EQ(toast(), kClipboardSentToast);
  EXPECT_EQ(clipboard_.reads, 1);
  ASSERT_TRUE(hub_.wait_for_requests(1, 5s));
  auto r = hub_.requests()[0];
  EXPECT_EQ(r.request_line, "POST /api/clipboard HTTP/1.1");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.body, "{\"source\":\"Desktop\",\"text\":\"  say \\\"hi\\\"\\n\u65e5\u672c \"}");
  expect_no_more_than(1);
}

// Two spaces count as text to send.
TEST_F(ClipboardCard, SendCurrentSendsWhitespaceButNotNothing) {
  w_.draw(HubSnapshot{});
  clipboard_.text = "  ";
  w_.click(button(kSendClipboardButton));
  EXPECT_EQ(toast(), kClipboardSentToast);
  ASSERT_TRUE(hub_.wait_for_requests(1, 5s));
  EXPECT_EQ(hub_.requests()[0].body, R"({"source":"Desktop","text":"  "})");

  // An empty string and no text at all both give the empty toast and send nothing.
  for (std::optional<std::string> nothing : {std::optional<std::string>(""), std::optional<std::string>()}) {
    // The second pass would show the same toast text, so it is cleared first to prove that this
    // click set it.
    w_.app().toast.reset();
    clipboard_.text = nothing;
    w_.frame();
    w_.click(button(kSendClipboardButton));
    EXPECT_EQ(toast(), kLocalClipboardEmptyToast);
  }
  expect_no_more_than(1);
}

// SDL's clipboard without SDL's video running: no display to reach.
TEST_F(ClipboardCard, WithoutADisplayCopyFailsAndSendFindsNothing) {
  // SdlClipboard here has no video subsystem behind it: writing fails and reading yields nothing
  // usable.
  SdlClipboard sdl;
  w_.ui().gui().clipboard = &sdl;
  w_.draw(with_entry({"abc", "", 0}));
  w_.click(button(kCopyClipboardButton));
  EXPECT_EQ(toast(), kNoLocalClipboardToast);
  w_.frame();
  w_.click(button(kSendClipboardButton));
  EXPECT_EQ(toast(), kLocalClipboardEmptyToast);

  // With no clipboard at all, Copy reports the same toast as a failed write.
  w_.ui().gui().clipboard = nullptr;
  w_.frame();
  w_.click(button(kCopyClipboardButton));
  EXPECT_EQ(toast(), kNoLocalClipboardToast);
  expect_no_more_than(0);
}

// Each press opens a connection of its own: three clicks give three distinct connection ids.
TEST_F(ClipboardCard, EveryPressIsANewRequest) {
  w_.draw(HubSnapshot{});
  for (int i = 0; i < 3; ++i) {
    w_.frame();
    w_.click(button(kClearClipboardButton));
  }
  ASSERT_TRUE(hub_.wait_for_requests(3, 5s));
  std::set<std::size_t> connections;
  for (const auto& r : hub_.requests()) connections.insert(r.connection);
  EXPECT_EQ(connections.size(), 3u);
  expect_no_more_than(3);
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// A long text's box scrolls to its end by its scroll bar, and the end is
// drawn there: the layout keeps the whole text's height.
TEST_F(ClipboardCard, ALongTextScrollsToItsEndByTheScrollBar) {
  // The text grows past 1 MiB, so "THE END" lies far below the box's 110 visible points.
  std::string text;
  for (int n = 0; text.size() < (1u << 20); ++n) text += "line " + std::to_string(n) + " of the shared text\n";
  text += "THE END";
  w_.draw(with_entry({text, "Laptop", 0}));
  std::vector<TraceItem> frames = test::items_inside(w_.trace(), card(), Kind::Frame);
  ASSERT_EQ(frames.size(), 1u);
  const TraceItem box = frames[0];
  // 12 points inside the box's right edge and 5 more to the left lands on the scroll bar. The 4
  // points below the inner top land near the bar's upper end.
  const ImVec2 grab(box.max.x - 12 - 5, box.min.y + 12 + 4);
  test::HeadlessUi& ui = w_.ui();
  // Hovering in one frame and pressing in the next makes the press start on the bar, not on
  // whatever was hovered before.
  ui.set_mouse(grab, false);
  w_.frame();
  ui.set_mouse(grab, true);
  w_.frame();
  // Drags down 150 points in steps of 15, one frame each, with the button held.
  for (int step = 1; step <= 10; ++step) {
    ui.set_mouse(ImVec2(grab.x, grab.y + step * 15.0f), true);
    w_.frame();
  }
  ui.set_mouse(ImVec2(grab.x, grab.y + 150.0f), false);
  w_.frame();
  // The whole text is one item; its bottom must end within 1 point of the box's inner bottom edge.
  const TraceItem* label = w_.trace().find_text(text);
  ASSERT_NE(label, nullptr);
  // The text's bottom at the box's inner bottom edge.
  EXPECT_NEAR(label->max.y, box.max.y - 12.0f, 1.0f);
}

}  // namespace
}  // namespace kw
