/*
 * Tests the inbox card, which lists pending sessions, each with Accept and Decline buttons. Most
 * tests draw draw_inbox_card alone inside test::host_card on an 880 by 3000 HeadlessUi, settle it,
 * then filter the widget trace by kind, fill colour and label. The click tests instead run
 * desktop_app_update on a DesktopApp whose hub_url points at a LoopbackHttpServer, and check the
 * single POST each button sends. Expected text lines come from session_summary_line and
 * session_file_line, so most tests check which lines appear and where. A few find_text checks pin
 * the literal output for chosen inputs.
 */
#include "app/cards/inbox_card.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/cards/inbox_texts.h"
#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "support/card_host.h"
#include "support/headless_ui.h"
#include "support/loopback_http_server.h"

namespace kw {
namespace {

using Kind = TraceItem::Kind;
using test::LoopbackHttpServer;
using test::Reply;

// Files named file0.jpg, file1.jpg and so on, with sizes 100+i bytes and no third field: n=2 gives
// sizes 100 and 101.
std::vector<FileMeta> numbered_files(std::size_t n) {
  std::vector<FileMeta> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(FileMeta{"file" + std::to_string(i) + ".jpg", 100 + i, std::nullopt});
  return out;
}

Session session(std::string id, std::string sender, std::vector<FileMeta> files, std::uint64_t total) {
  return Session{std::move(id), std::move(sender), std::move(files), total};
}

class InboxCard : public ::testing::Test {
 protected:
  InboxCard() : ui_(ImVec2(880.0f, 3000.0f)) {}

  void draw(const std::vector<Session>& sessions, const std::string& hub_url = "http://127.0.0.1:1") {
    // The closure is stored in body_ and copies sessions and hub_url, so settle can redraw the
    // same input over several frames after draw returns.
    body_ = [this, sessions, hub_url] { test::host_card([&] { draw_inbox_card(ui_.gui(), sessions, hub_url); }); };
    ui_.settle(body_);
  }

  // Filters the whole trace by fill colour and sorts by top edge, so index i is the i-th box from
  // the top.
  std::vector<TraceItem> frames(Rgb fill) const {
    std::vector<TraceItem> out;
    for (const auto& item : ui_.trace().items) {
      if (item.kind == Kind::Frame && item.color == fill) out.push_back(item);
    }
    std::sort(out.begin(), out.end(), [](const TraceItem& a, const TraceItem& b) { return a.min.y < b.min.y; });
    return out;
  }

  // The texts inside `frame`, top to bottom.
  std::vector<TraceItem> texts_in(const TraceItem& frame) const {
    std::vector<TraceItem> out;
    for (const auto& item : ui_.trace().items) {
      // A text counts when it lies wholly within the frame's vertical span; x is not checked.
      if (item.kind == Kind::Text && item.min.y >= frame.min.y && item.max.y <= frame.max.y) out.push_back(item);
    }
    // stable_sort keeps the trace order for texts that share a top edge.
    std::stable_sort(out.begin(), out.end(), [](const TraceItem& a, const TraceItem& b) { return a.min.y < b.min.y; });
    return out;
  }

  std::vector<TraceItem> buttons(std::string_view label) const {
    std::vector<TraceItem> out;
    for (const auto& item : ui_.trace().items) {
      if (item.kind == Kind::Button && item.text == label) out.push_back(item);
    }
    return out;
  }

  test::HeadlessUi ui_;
  std::function<void()> body_;
};

TEST_F(InboxCard, EmptyListShowsTheHeadingAndTheEmptyStateOnly) {
  draw({});
  const WidgetTrace& trace = ui_.trace();
  const TraceItem* title = trace.find_text("Waiting for you");
  const TraceItem* subtitle = trace.find_text("Nothing is written until you accept.");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(subtitle, nullptr);
  EXPECT_FLOAT_EQ(title->size, 18.0f);
  EXPECT_FLOAT_EQ(subtitle->size, 12.0f);
  // The empty state is the only SURFACE_SOFT frame and sits 3 plus 10 points under the subtitle.
  std::vector<TraceItem> empty = frames(SURFACE_SOFT);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_FLOAT_EQ(empty[0].min.y, subtitle->max.y + 3.0f + 10.0f);
  ASSERT_NE(trace.find_text("You're all caught up"), nullptr);
  ASSERT_NE(trace.find_text("New transfers will appear here for approval."), nullptr);
  // No session boxes and no Accept buttons are drawn for an empty list.
  EXPECT_TRUE(frames(SESSION_BG).empty());
  EXPECT_TRUE(buttons("Accept").empty());
  // Two heading texts, two empty-state texts, its frame, the card: nothing else.
  EXPECT_EQ(trace.items.size(), 6u);
}

TEST_F(InboxCard, EachSessionListsItsFirstFourFilesAndCountsTheRest) {
  // When the third field is present it replaces the name even if empty: "skipped-name.txt" shows
  // as a blank name, and c.txt shows as docs/c.txt.
  std::vector<FileMeta> mixed{{"skipped-name.txt", 10, std::string("")},
                              {"b.txt", 20, std::nullopt},
                              {"c.txt", 30, std::string("docs/c.txt")}};
  // File counts 0, 1, 4, 5 and 12 straddle the four-line limit; 1536 bytes total is shown as 1.5
  // KB below.
  std::vector<Session> sessions{
      session("s0", "Empty", {}, 0),
      session("s1", "One", numbered_files(1), 100),
      session("s4", "Four", numbered_files(4), 406),
      session("s5", "Five", numbered_files(5), 510),
      session("s12", "Twelve", numbered_files(12), 1266),
      session("sm", "Mixed", mixed, 1536),
  };
  draw(sessions);
  std::vector<TraceItem> boxes = frames(SESSION_BG);
  ASSERT_EQ(boxes.size(), sessions.size());

  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const Session& s = sessions[i];
    SCOPED_TRACE(s.sender);
    // Expected lines are the sender, the summary, at most four file lines, then "+ N more" past
    // four: 12 files give four lines and "+ 8 more".
    std::vector<std::string> expected{s.sender, session_summary_line(s)};
    for (std::size_t f = 0; f < std::min<std::size_t>(4, s.files.size()); ++f) {
      expected.push_back(session_file_line(s.files[f]));
    }
    if (s.files.size() > 4) expected.push_back("+ " + std::to_string(s.files.size() - 4) + " more");
    std::vector<TraceItem> texts = texts_in(boxes[i]);
    std::vector<std::string> got;
    for (const auto& t : texts) got.push_back(t.text);
    EXPECT_EQ(got, expected);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_FLOAT_EQ(texts[0].size, 16.0f);
    EXPECT_EQ(texts[0].color, TEXT_DARK);
    EXPECT_FLOAT_EQ(texts[1].size, 9.0f);
    EXPECT_EQ(texts[1].color, TEXT_MUTED);
    for (std::size_t t = 2; t < texts.size(); ++t) {
      // Only the trailing "+ N more" line is 12 points; file lines are 13.
      bool more = s.files.size() > 4 && t + 1 == texts.size();
      EXPECT_FLOAT_EQ(texts[t].size, more ? 12.0f : 13.0f);
      EXPECT_EQ(texts[t].color, TEXT_MUTED);
      EXPECT_FLOAT_EQ(texts[t].min.x, boxes[i].min.x + 12.0f);
    }
  }
  // Zero files still reads "files", while one file reads "file".
  EXPECT_NE(ui_.trace().find_text("wants to send 0 files \u00b7 0 B"), nullptr);
  EXPECT_NE(ui_.trace().find_text("wants to send 1 file \u00b7 100 B"), nullptr);
  EXPECT_NE(ui_.trace().find_text("+ 1 more"), nullptr);
  EXPECT_NE(ui_.trace().find_text("+ 8 more"), nullptr);
  EXPECT_NE(ui_.trace().find_text("wants to send 3 files \u00b7 1.5 KB"), nullptr);
  // The blank-name line keeps both spaces around the separator.
  EXPECT_NE(ui_.trace().find_text("\u2022   \u00b7  10 B"), nullptr);
  EXPECT_NE(ui_.trace().find_text("\u2022 b.txt  \u00b7  20 B"), nullptr);
  EXPECT_NE(ui_.trace().find_text("\u2022 docs/c.txt  \u00b7  30 B"), nullptr);
}

TEST_F(InboxCard, SessionFramesButtonsAndSpaces) {
  std::vector<Session> sessions;
  // Ten sessions without files, except the second, which gets two, so the spacing under the
  // buttons is checked with and without file lines.
  for (int i = 0; i < 10; ++i) sessions.push_back(session("id" + std::to_string(i), "Phone " + std::to_string(i), {}, 0));
  sessions[1].files = numbered_files(2);
  draw(sessions);
  std::vector<TraceItem> boxes = frames(SESSION_BG);
  ASSERT_EQ(boxes.size(), 10u);
  std::vector<TraceItem> accept = buttons("Accept");
  std::vector<TraceItem> decline = buttons("Decline");
  ASSERT_EQ(accept.size(), 10u);
  ASSERT_EQ(decline.size(), 10u);
  // The card is the last trace item; its WHITE fill confirms the pick.
  const TraceItem* card = &ui_.trace().items.back();
  ASSERT_EQ(card->color, WHITE);

  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    const TraceItem& box = boxes[i];
    // Boxes appear in the order the sessions were given.
    EXPECT_EQ(texts_in(box).at(0).text, sessions[i].sender);  // the hub's order
    EXPECT_FALSE(box.stroke);
    EXPECT_FLOAT_EQ(box.rounding, 12.0f);
    EXPECT_FLOAT_EQ(box.min.x, card->min.x + 18.0f);
    EXPECT_FLOAT_EQ(box.max.x, card->max.x - 18.0f);
    if (i > 0) EXPECT_FLOAT_EQ(box.min.y, boxes[i - 1].max.y + 3.0f + 10.0f);

    const TraceItem& d = decline[i];
    const TraceItem& a = accept[i];
    // Decline is right-aligned 12 points inside the box, Accept sits 8 points to its left, and
    // both are 12 points below the box top.
    EXPECT_FLOAT_EQ(d.max.x, box.max.x - 12.0f);
    EXPECT_FLOAT_EQ(a.max.x, d.min.x - 8.0f);
    EXPECT_FLOAT_EQ(d.min.y, box.min.y + 12.0f);
    EXPECT_FLOAT_EQ(a.min.y, d.min.y);
    for (const TraceItem* b : {&a, &d}) {
      EXPECT_FLOAT_EQ(b->max.x - b->min.x, 78.0f);
      EXPECT_FLOAT_EQ(b->max.y - b->min.y, 32.0f);
      EXPECT_FLOAT_EQ(b->rounding, 9.0f);
      EXPECT_FLOAT_EQ(b->size, kButtonTextSize);
    }
    EXPECT_EQ(d.color, WHITE);
    EXPECT_EQ(d.text_color, TEXT_DARK);
    EXPECT_EQ(d.stroke, CARD_BORDER);
    EXPECT_EQ(a.color, SUCCESS_FG);
    EXPECT_EQ(a.text_color, WHITE);
    EXPECT_FALSE(a.stroke);
    // The 8-point space under the row, also without file lines.
    if (sessions[i].files.empty()) EXPECT_FLOAT_EQ(box.max.y, d.max.y + 8.0f + 12.0f);
  }
  // Session 1 has four texts, sender, summary and two files; its first file line starts 3 plus 8
  // points under the buttons.
  std::vector<TraceItem> lines = texts_in(boxes[1]);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FLOAT_EQ(lines[2].min.y, decline[1].max.y + 3.0f + 8.0f);
  // 10 points after the last session too, then the card's margin.
  EXPECT_FLOAT_EQ(card->max.y, boxes.back().max.y + 10.0f + 18.0f);
}

TEST_F(InboxCard, LongSenderWrapsBeforeTheButtons) {
  std::string sender;
  // Thirty repetitions make a 480-character sender.
  for (int i = 0; i < 30; ++i) sender += "Someone's phone ";
  draw({session("x", sender, {}, 0)});
  const TraceItem* name = ui_.trace().find_text(sender);
  ASSERT_NE(name, nullptr);
  std::vector<TraceItem> accept = buttons("Accept");
  ASSERT_EQ(accept.size(), 1u);
  EXPECT_LE(name->max.x, accept[0].min.x - 8.0f);
  // Taller than two 16-point lines, so the name wrapped rather than running under the buttons.
  EXPECT_GT(name->max.y - name->min.y, 2 * 16.0f);
}

// A null target means the click must send nothing.
struct ClickCase {
  const char* button;
  const char* id;
  const char* target;
};

TEST(InboxCardClicks, EachClickSendsOnePostWithoutBodyToTheSessionsActionUrl) {
  // Reserved characters in the id are percent-encoded: "/" as %2F, a space as %20, "?" as %3F.
  const ClickCase cases[] = {
      {"Accept", "s-1", "/api/sessions/s-1/accept"},
      {"Decline", "s-1", "/api/sessions/s-1/decline"},
      {"Accept", "../trusted/x", "/api/sessions/..%2Ftrusted%2Fx/accept"},
      {"Decline", "a b?c", "/api/sessions/a%20b%3Fc/decline"},
      // No id, no request: the path would be the collection's.
      {"Accept", "", nullptr},
      {"Decline", "", nullptr},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.id);
    // A fresh server, UI and app per case keep one case's requests and toast out of the next.
    LoopbackHttpServer server;
    server.otherwise(Reply::status(200));
    test::HeadlessUi ui;
    DesktopApp app;
    app.hub_url = server.base_url();
    HubSnapshot snapshot;
    // The case's session is second, after "other", so the test proves the click acts on the row
    // that was clicked.
    snapshot.sessions = {session("other", "Other", {}, 0), session(c.id, "Phone", numbered_files(2), 201)};
    app.hub_cell->replace(snapshot);
    auto frame = [&] { desktop_app_update(app, ui.gui()); };
    ui.settle(frame);

    std::vector<const TraceItem*> found;
    for (const auto& item : ui.trace().items) {
      if (item.kind == Kind::Button && item.text == c.button) found.push_back(&item);
    }
    ASSERT_EQ(found.size(), 2u);
    ui.click(test::centre(*found[1]), frame);
    if (c.target == nullptr) {
      EXPECT_FALSE(server.wait_for_requests(1, std::chrono::milliseconds(500)));
      EXPECT_FALSE(app.toast);
      continue;
    }
    ASSERT_TRUE(server.wait_for_requests(1, std::chrono::seconds(10)));
    // Three more frames must not repeat the POST.
    for (int i = 0; i < 3; ++i) ui.frame(frame);
    EXPECT_FALSE(server.wait_for_requests(2, std::chrono::milliseconds(300)));

    std::vector<test::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, c.target);
    // Content-Length is either absent or zero.
    EXPECT_EQ(requests[0].header("Content-Length").value_or("0"), "0");
    EXPECT_TRUE(requests[0].body.empty());
    // Accept and Decline show no toast.
    EXPECT_FALSE(app.toast);
    EXPECT_NE(ui.trace().find_text("Phone"), nullptr);  // stays until a poll drops it
  }
}

// A poll that reorders the list between the press and the release must not
// turn the click into a decision on the session that moved under the mouse.
TEST(InboxCardClicks, ReorderBetweenPressAndReleaseSendsNothing) {
  LoopbackHttpServer server;
  server.otherwise(Reply::status(200));
  test::HeadlessUi ui;
  std::vector<Session> sessions{session("a", "First", {}, 0), session("b", "Second", {}, 0)};
  // Captures sessions by reference, so the swap below changes what the next frame draws.
  auto body = [&] { test::host_card([&] { draw_inbox_card(ui.gui(), sessions, server.base_url()); }); };
  ui.settle(body);
  // The first Accept in the trace belongs to "First", the top session.
  const TraceItem* accept = ui.trace().find(Kind::Button, "Accept");
  ASSERT_NE(accept, nullptr);
  ImVec2 at = test::centre(*accept);
  ui.set_mouse(at, false);
  ui.frame(body);
  ui.set_mouse(at, true);
  ui.frame(body);
  // After the press, "Second" now lies under the pressed button.
  std::swap(sessions[0], sessions[1]);
  ui.frame(body);
  ui.set_mouse(at, false);
  ui.frame(body);
  // One more frame after the release, so an action issued a frame late would still reach the
  // server before the check.
  ui.frame(body);
  EXPECT_FALSE(server.wait_for_requests(1, std::chrono::milliseconds(300)));
}

}  // namespace
}  // namespace kw
