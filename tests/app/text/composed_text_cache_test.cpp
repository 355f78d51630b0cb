/*
 * Tests the cache that keeps composed text lines across UI frames. The first test drives
 * `ComposedTextCache` directly through a headless UI, counting how often the composer runs and how
 * many slots survive each frame. The second test runs the whole desktop window on a hub snapshot
 * that is changed one field at a time. After each change it checks that the drawn widgets show
 * lines built from the new snapshot and none left over from the old one.
 */
#include "app/text/composed_text_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/cards/clipboard_texts.h"
#include "app/cards/inbox_texts.h"
#include "app/cards/notifications_texts.h"
#include "app/cards/pairing_texts.h"
#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

// A text is made once for its inputs, again when any input changes (also
// when only the split between inputs moves), and its slot goes once a frame
// did not use it.
TEST(ComposedTextCache, MadeOncePerInputsAndDroppedWhenUnused) {
  test::HeadlessUi ui;
  ComposedTextCache cache;
  int composed = 0;
  // Each call uses one slot, keyed by the two inputs kept apart. The composer lambda runs only
  // when the cache builds the text, so `composed` counts how many texts were built.
  auto get = [&](std::string_view a, std::string_view b) {
    return cache.get("slot", {a, b}, [&] {
      ++composed;
      return std::string(a) + "|" + std::string(b);
    });
  };
  struct Step {
    std::string a, b;
    // Expected total number of texts built once this step's frame has run.
    int composed;  // after the step
  };
  // Going from {"ab","d"} to {"a","bd"} joins to the same "abd", yet the count rises from 2 to 3.
  // The key therefore depends on where one input ends and the next begins, not only on the joined
  // bytes.
  const std::vector<Step> steps = {
      {"ab", "c", 1}, {"ab", "c", 1}, {"ab", "d", 2}, {"a", "bd", 3}, {"a", "bd", 3}, {"x", "bd", 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.a + "," + step.b);
    ui.frame([&] { EXPECT_EQ(get(step.a, step.b), step.a + "|" + step.b); });
    EXPECT_EQ(composed, step.composed);
  }
  // This frame and the next use only "other", so "slot" goes one whole frame unused.
  ui.frame([&] { cache.get("other", {"o"}, [] { return std::string("o"); }); });
  EXPECT_EQ(cache.size(), 2u);  // "slot" was used in the frame before
  ui.frame([&] { cache.get("other", {"o"}, [] { return std::string("o"); }); });
  // A second frame without "slot" has passed, so its entry is gone.
  EXPECT_EQ(cache.size(), 1u);
  // Four builds for "slot" (its steps with new inputs) plus one for "other"; the second "other"
  // frame reuses the kept text.
  EXPECT_EQ(cache.texts_made(), 5u);
}

HubSnapshot base_snapshot() {
  HubSnapshot s;
  s.pairing = Pairing{"Desk", "linux", "482913", "http://192.168.1.5:8787/pair?code=482913", "/tmp"};
  // The session total 2051 is the sum of its file sizes, 3 + 2048. One file has no path and one
  // has a path, so both forms of the file line get drawn.
  s.sessions = {Session{"s1", "Phone", {FileMeta{"a.txt", 3, std::nullopt}, FileMeta{"b.txt", 2048, "/p/b.txt"}}, 2051},
                Session{"s2", "Tablet", {FileMeta{"c.txt", 5, std::nullopt}}, 5}};
  s.notifications = {NotificationView{"Chat", "Hi", "there"}};
  s.clipboard = ClipboardEntry{"copied", "Phone", 0};
  return s;
}

// The whole window, headless: after each change of the hub's snapshot the
// next frames draw the lines made from the new snapshot, never a kept one.
TEST(ComposedTexts, FramesDrawTheLinesOfTheSnapshotTheyShow) {
  using Change = std::function<void(HubSnapshot&)>;
  const std::vector<std::pair<const char*, Change>> changes = {
      {"as it is", [](HubSnapshot&) {}},
      {"pairing name", [](HubSnapshot& s) { s.pairing->name = "Laptop"; }},
      {"pairing platform", [](HubSnapshot& s) { s.pairing->platform = "windows"; }},
      // Long enough for the long-text path, short enough to keep the cards below in view.
      {"long pairing name", [](HubSnapshot& s) { s.pairing->name = std::string(600, 'n'); }},
      {"short pairing name again", [](HubSnapshot& s) { s.pairing->name = "Desk"; }},
      {"clipboard text, same length", [](HubSnapshot& s) { s.clipboard.text = "COPIED"; }},
      {"clipboard text, other count", [](HubSnapshot& s) { s.clipboard.text = "\u00e9t\u00e9 \U0001F600"; }},
      {"long clipboard text", [](HubSnapshot& s) { s.clipboard.text = std::string(40 * 1024, 'x') + "y"; }},
      {"clipboard source", [](HubSnapshot& s) { s.clipboard.source = "Tablet"; }},
      {"clipboard source gone", [](HubSnapshot& s) { s.clipboard.source.clear(); }},
      {"file name", [](HubSnapshot& s) { s.sessions[0].files[0].name = "z.txt"; }},
      {"file path given", [](HubSnapshot& s) { s.sessions[0].files[0].path = "a.txt"; }},
      {"file size", [](HubSnapshot& s) { s.sessions[0].files[1].size = 4096; }},
      {"sessions swapped", [](HubSnapshot& s) { std::swap(s.sessions[0], s.sessions[1]); }},
      {"notification title", [](HubSnapshot& s) { s.notifications[0].title = "Bye"; }},
      {"notification app", [](HubSnapshot& s) { s.notifications[0].app = "Mail"; }},
  };
  test::HeadlessUi ui;
  DesktopApp app;
  HubSnapshot snapshot = base_snapshot();
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // Lines are taken before the change so the test can check below that a changed line no longer
    // appears anywhere.
    const std::string old_device_line = pairing_device_line(*snapshot.pairing);
    const std::string old_info_line = clipboard_info_line(snapshot.clipboard, std::nullopt);
    change(snapshot);
    app.hub_cell->replace(snapshot);
    ui.settle([&] { desktop_app_update(app, ui.gui()); });
    // After settling, one more frame draws from the cache alone; the new lines must still appear
    // in it.
    ui.frame([&] { desktop_app_update(app, ui.gui()); });  // a frame of kept texts

    const WidgetTrace& trace = ui.trace();
    const std::string device_line = pairing_device_line(*snapshot.pairing);
    const std::string info_line = clipboard_info_line(snapshot.clipboard, std::nullopt);
    EXPECT_NE(trace.find_text(device_line), nullptr);
    EXPECT_NE(trace.find_text(info_line), nullptr) << info_line;
    // Only checked when the line really changed. In the "as it is" case the old and new lines are
    // equal, and that line must still be found.
    if (old_device_line != device_line) EXPECT_EQ(trace.find_text(old_device_line), nullptr);
    if (old_info_line != info_line) EXPECT_EQ(trace.find_text(old_info_line), nullptr);
    for (const Session& session : snapshot.sessions) {
      for (const FileMeta& file : session.files) {
        EXPECT_NE(trace.find_text(session_file_line(file)), nullptr) << session_file_line(file);
      }
    }
    EXPECT_NE(trace.find_text(notification_heading(snapshot.notifications[0])), nullptr);
  }
}

}  // namespace
}  // namespace kw
