// The long lists of a full hub (sessions, trusted devices) in the whole
// window at its real size: only the rows near the view are drawn, and the
// rest keep their places.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <map>
#include <string>

#include "app/cards/devices_texts.h"
#include "app/cards/inbox_texts.h"
#include "support/card_trace.h"
#include "support/loopback_http_server.h"
#include "support/window_frames.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Kind = TraceItem::Kind;
using test::LoopbackHttpServer;
using test::Reply;

const ImVec2 kWindowSize{880.0f, 960.0f};

Session session(int i, int files) {
  Session s;
  s.sessionId = "session-" + std::to_string(i);
  s.sender = "Phone " + std::to_string(i);
  for (int f = 0; f < files; ++f) {
    s.files.push_back(FileMeta{"IMG_" + std::to_string(1000 + f) + ".jpg", 1000000u + f, std::nullopt});
    s.totalSize += s.files.back().size;
  }
  return s;
}

Trusted device(int i) {
  return Trusted{"device-" + std::to_string(i), "Device " + std::to_string(i), i % 2 ? "android" : "linux"};
}

// A hub with `sessions` sessions of six files and `devices` trusted devices,
// and the bounded lists full (50 notifications of which 6 show, 10,000 files
// of which 10 show).
HubSnapshot hub(int sessions, int devices) {
  HubSnapshot s;
  s.pairing = Pairing{"Desk", "linux", "482913", "kestorwillow://pair?code=482913", "/tmp"};
  for (int i = 0; i < sessions; ++i) s.sessions.push_back(session(i, 6));
  for (int i = 0; i < devices; ++i) s.trusted.push_back(device(i));
  for (int i = 0; i < 50; ++i) s.notifications.push_back(NotificationView{"Messages", "Message " + std::to_string(i), "See you"});
  s.clipboard = ClipboardEntry{"Shared text", "Phone 1", 1700000000000ull};
  for (int i = 0; i < 10000; ++i) s.files.push_back(FileEntry{"/tmp/file-" + std::to_string(i), 4096u * i});
  return s;
}

ImGuiWindow* central() { return ImGui::FindWindowByName("##central"); }

// Scrolls the window's column to `y` and draws until it stands there.
void scroll_to(test::WindowFrames& w, float y) {
  ImGui::SetScrollY(central(), y);
  w.frame();
  w.frame();
}

// Scrolls down part of a window at a time until `text` is drawn well
// within the view; nothing if it never is.
const TraceItem* scroll_to_text(test::WindowFrames& w, const std::string& text) {
  for (float y = 0.0f; y <= central()->ScrollMax.y + 600.0f; y += 600.0f) {
    scroll_to(w, y);
    const TraceItem* item = w.trace().find_text(text);
    if (item != nullptr && item->min.y > 100.0f && item->max.y < kWindowSize.y - 100.0f) return item;
  }
  return nullptr;
}

struct FrameCost {
  std::size_t items = 0;  // widgets laid out
  int vertices = 0;       // vertices sent to the display
};

FrameCost cost(const test::WindowFrames& w) {
  return FrameCost{w.trace().items.size(), ImGui::GetDrawData()->TotalVtxCount};
}

// The tops of the texts drawn once, by text, in column coordinates.
std::map<std::string, float> text_tops(const WidgetTrace& trace, float scroll) {
  std::map<std::string, float> tops;
  std::map<std::string, int> seen;
  for (const TraceItem& item : trace.items) {
    if (item.kind != Kind::Text || ++seen[item.text] > 1) continue;
    tops[item.text] = item.min.y + scroll;
  }
  for (const auto& [text, n] : seen) {
    if (n > 1) tops.erase(text);
  }
  return tops;
}

// 500 devices and 200 sessions cost a frame about what 10 of each do, at
// the top of the column and in the middle of the devices; without the
// culling the long hub's frame lays out some 4,000 widgets.
TEST(LongLists, AFrameCostsAboutWhatAShortListsDoes) {
  test::WindowFrames short_lists(kWindowSize), long_lists(kWindowSize);
  short_lists.draw(hub(10, 10));
  long_lists.draw(hub(200, 500));
  const FrameCost few = cost(short_lists);
  const FrameCost many = cost(long_lists);
  EXPECT_LE(many.items, few.items * 3 / 2);
  EXPECT_LE(many.vertices, few.vertices * 3 / 2);

  // Among the devices, halfway down.
  ASSERT_NE(scroll_to_text(long_lists, "Device 250"), nullptr);
  // Three windows' worth of rows are laid out (the one in view and one on
  // either side), which the short lists do not fill.
  const FrameCost scrolled = cost(long_lists);
  EXPECT_LE(scrolled.items, few.items * 2);
  EXPECT_LE(scrolled.vertices, few.vertices * 3 / 2);
  EXPECT_GE(test::items_named(long_lists.trace(), Kind::Button, kRevokeButton).size(), 19u);  // a window's worth
}

// Rows of varied heights (wrapped senders and file names, two-line device
// names, sessions with no files or many): the column is as tall as with
// every row drawn, and every row drawn stands where it would. (Scrolled,
// the toolkit itself moves items above the view by up to a point each: it
// truncates their positions towards zero. Hence the tolerance there.)
TEST(LongLists, RowsKeepTheirPlacesAndTheColumnItsHeight) {
  HubSnapshot s;
  for (int i = 0; i < 30; ++i) {
    Session x = session(i, i % 7);
    if (i % 3 == 0) x.sender = "A sender whose name is long enough to wrap before the buttons " + std::to_string(i) + std::string(40, 'w');
    if (i % 4 == 1 && !x.files.empty()) x.files[0].name = std::string(150, 'n') + " " + std::to_string(i);
    if (i % 5 == 2 && !x.files.empty()) x.files[0].path = "";
    s.sessions.push_back(x);
  }
  for (int i = 0; i < 60; ++i) {
    Trusted d = device(i);
    if (i % 9 == 4) d.name = "Two\nlines " + std::to_string(i);
    s.trusted.push_back(d);
  }
  test::WindowFrames all(ImVec2(880.0f, 16000.0f)), window(kWindowSize);
  all.draw(s);
  all.frame();  // the size measured in the frame before
  const float all_height = central()->ContentSize.y;
  ASSERT_LT(all_height, 16000.0f) << "every row on screen";
  const std::map<std::string, float> placed = text_tops(all.trace(), 0.0f);

  window.draw(s);
  window.frame();
  EXPECT_EQ(central()->ContentSize.y, all_height);  // the rows below the view kept their heights exactly
  constexpr float kTruncated = 4.0f;
  int compared = 0;
  for (float y = 700.0f; y < all_height; y += 700.0f) {
    scroll_to(window, y);
    EXPECT_NEAR(central()->ContentSize.y, all_height, kTruncated) << "at " << y;
    const float scroll = central()->Scroll.y;
    // The highest text out of place, if any: where the layout first differs.
    std::optional<std::pair<float, std::string>> moved;
    const std::map<std::string, float> tops = text_tops(window.trace(), scroll);
    for (const auto& [text, top] : tops) {
      auto it = placed.find(text);
      if (it == placed.end()) continue;
      ++compared;
      if (std::abs(top - it->second) > kTruncated && (!moved || it->second < moved->first)) {
        moved = std::pair(it->second, text);
      }
    }
    if (moved) {
      ADD_FAILURE() << "scrolled to " << scroll << ": \"" << moved->second << "\" at " << tops.at(moved->second)
                    << ", not " << moved->first;
    }
  }
  EXPECT_GT(compared, 200);
}

// The rows in view are all drawn (a window's worth, from above its top to
// below its bottom), and their buttons act for their own rows.
class LongListsOnHub : public ::testing::Test {
 protected:
  void SetUp() override {
    hub_.otherwise(Reply::status(204));
    w_.app().hub_url = hub_.base_url();
    w_.draw(hub(200, 500));
  }

  // The button `label` on the row of `text`.
  std::optional<TraceItem> button_beside(const TraceItem& text, const char* label) {
    for (const TraceItem& b : test::items_named(w_.trace(), Kind::Button, label)) {
      if (b.min.y <= text.max.y && b.max.y >= text.min.y) return b;
    }
    return std::nullopt;
  }

  LoopbackHttpServer hub_;
  test::WindowFrames w_{kWindowSize};
};

TEST_F(LongListsOnHub, RowsInViewAreAllDrawn) {
  ASSERT_NE(scroll_to_text(w_, "Device 300"), nullptr);
  float top = kWindowSize.y, bottom = 0.0f;
  for (const TraceItem& b : test::items_named(w_.trace(), Kind::Button, kRevokeButton)) {
    top = std::min(top, b.min.y);
    bottom = std::max(bottom, b.max.y);
  }
  EXPECT_LT(top, 0.0f);
  EXPECT_GT(bottom, kWindowSize.y);
}

TEST_F(LongListsOnHub, ARevokeFarDownTheListRevokesItsDevice) {
  const TraceItem* name = scroll_to_text(w_, "Device 300");
  ASSERT_NE(name, nullptr);
  std::optional<TraceItem> revoke = button_beside(*name, kRevokeButton);
  ASSERT_TRUE(revoke);
  w_.click(*revoke);
  ASSERT_TRUE(w_.app().toast);
  EXPECT_EQ(w_.app().toast->text, kDeviceRevokedToast);
  ASSERT_TRUE(hub_.wait_for_requests(1, 5s));
  EXPECT_EQ(hub_.requests()[0].request_line, "DELETE /api/trusted/device-300 HTTP/1.1");
  EXPECT_FALSE(hub_.wait_for_requests(2, 300ms));
}

TEST_F(LongListsOnHub, AnAcceptFarDownTheInboxAcceptsItsSession) {
  const TraceItem* sender = scroll_to_text(w_, "Phone 150");
  ASSERT_NE(sender, nullptr);
  std::optional<TraceItem> accept = button_beside(*sender, kAcceptLabel);
  ASSERT_TRUE(accept);
  w_.click(*accept);
  ASSERT_TRUE(hub_.wait_for_requests(1, 5s));
  EXPECT_EQ(hub_.requests()[0].request_line, "POST /api/sessions/session-150/accept HTTP/1.1");
  EXPECT_FALSE(hub_.wait_for_requests(2, 300ms));
}

}  // namespace
}  // namespace kw
