/*
 * Tests the prompt that asks to enable receiving. It covers the pure helpers that decide when the
 * prompt is due, word its count, stamp the answer and read the wall clock. It then runs
 * run_nudge_prompt frame by frame in a headless ImGui with an injected clock, and finally the
 * whole desktop_app_update. The fixture points XDG_CONFIG_HOME at a fresh directory and stands a
 * loopback HTTP server in for the bridge, so the saved file and the Enable answer's POST can both
 * be inspected. Clicks aim at rectangles taken from the UI trace of drawn texts and buttons.
 */
#include "app/prompt/nudge_prompt.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cards/bridge_texts.h"
#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "app/prompt/nudge_state.h"
#include "support/headless_ui.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"
#include "support/stand_in_programs.h"
#include "support/test_process.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using Kind = TraceItem::Kind;
using test::LoopbackHttpServer;
using test::Reply;
using namespace std::chrono_literals;

// A fixed wall-clock time in seconds; every due check below counts from it.
constexpr std::uint64_t kNow = 1'700'000'000;
WallClock at(std::uint64_t seconds) { return WallClock(std::chrono::seconds(seconds)); }

// Whole seconds since the epoch, rounded down: 1999 ms gives 1. Any time before the epoch, even by
// a microsecond, gives no value.
TEST(WallClockSeconds, TruncatedAndNothingBeforeTheEpoch) {
  EXPECT_EQ(wall_clock_seconds(WallClock{}), 0u);
  EXPECT_EQ(wall_clock_seconds(WallClock{} + 1999ms), 1u);
  EXPECT_EQ(wall_clock_seconds(at(kNow)), kNow);
  EXPECT_EQ(wall_clock_seconds(WallClock{} - 1us), std::nullopt);
  EXPECT_EQ(wall_clock_seconds(WallClock{} - 24h), std::nullopt);
}

// Due needs all of these: mode exactly "probe" (case and spaces count), reachable, at least one
// bridge peer, no receiving phone, and strictly more than 1,209,600 s since last_prompt. A
// last_prompt at or after now, or no clock, is never due.
TEST(NudgeDue, Table) {
  const NudgeSignals due{true, "probe", 3, true};
  struct Case {
    const char* what;
    NudgeSignals signals;
    std::uint64_t last_prompt;
    std::optional<std::uint64_t> now;
    bool expected;
  };
  // Copies the due signals and changes one field, so each row breaks exactly one condition.
  auto with = [&](auto change) {
    NudgeSignals s = due;
    change(s);
    return s;
  };
  const std::vector<Case> cases = {
      {"first run", due, 0, kNow, true},
      {"one device", with([](NudgeSignals& s) { s.bridge_peer_count = 1; }), 0, kNow, true},
      {"no device", with([](NudgeSignals& s) { s.bridge_peer_count = 0; }), 0, kNow, false},
      {"not reachable", with([](NudgeSignals& s) { s.reachable = false; }), 0, kNow, false},
      {"phone found", with([](NudgeSignals& s) { s.no_receiving_phone = false; }), 0, kNow, false},
      {"Probe", with([](NudgeSignals& s) { s.mode = "Probe"; }), 0, kNow, false},
      {"PROBE", with([](NudgeSignals& s) { s.mode = "PROBE"; }), 0, kNow, false},
      {"trailing space", with([](NudgeSignals& s) { s.mode = "probe "; }), 0, kNow, false},
      {"receive", with([](NudgeSignals& s) { s.mode = "receive"; }), 0, kNow, false},
      {"open", with([](NudgeSignals& s) { s.mode = "open"; }), 0, kNow, false},
      {"no mode", with([](NudgeSignals& s) { s.mode = "?"; }), 0, kNow, false},
      {"exactly 14 days", due, kNow - 1'209'600, kNow, false},
      {"14 days and a second", due, kNow - 1'209'601, kNow, true},
      {"answered just now", due, kNow, kNow, false},
      {"answer in the future", due, kNow + 5, kNow, false},
      {"far future", due, UINT64_MAX, kNow, false},
      {"clock before the epoch", due, 0, std::nullopt, false},
      {"clock at the epoch", due, 0, 0, false},
      {"clock 1209601 s after the epoch", due, 0, 1'209'601, true},
  };
  for (const Case& c : cases) EXPECT_EQ(nudge_due(c.signals, c.last_prompt, c.now), c.expected) << c.what;
}

TEST(NudgeTexts, CountAndPlural) {
  // Only a count of 1 takes the singular; 0 and 3 both read "devices".
  EXPECT_EQ(nudge_count_text(1),
            "1 device nearby can exchange files with LocalSend-compatible apps (HarmonyOS, Android).");
  EXPECT_EQ(nudge_count_text(0),
            "0 devices nearby can exchange files with LocalSend-compatible apps (HarmonyOS, Android).");
  EXPECT_EQ(nudge_count_text(3),
            "3 devices nearby can exchange files with LocalSend-compatible apps (HarmonyOS, Android).");
}

// Every outcome, including no choice, replaces the old 12 with the answer time. Only Never sets
// the never flag, and with no clock the stored time is 0.
TEST(NudgeStateAfter, EachAnswer) {
  const NudgeState before{12, false};
  EXPECT_EQ(nudge_state_after(before, NudgeChoice::Enable, kNow), (NudgeState{kNow, false}));
  EXPECT_EQ(nudge_state_after(before, NudgeChoice::Later, kNow), (NudgeState{kNow, false}));
  EXPECT_EQ(nudge_state_after(before, NudgeChoice::Never, kNow), (NudgeState{kNow, true}));
  EXPECT_EQ(nudge_state_after(before, std::nullopt, kNow), (NudgeState{kNow, false}));
  EXPECT_EQ(nudge_state_after(before, NudgeChoice::Later, std::nullopt), (NudgeState{0, false}));
}

// The exact bytes the saved file must hold: two-space indent and no trailing newline.
std::string saved_file(std::uint64_t last_prompt, bool never) {
  return "{\n  \"last_prompt\": " + std::to_string(last_prompt) + ",\n  \"never\": " + (never ? "true" : "false") +
         "\n}";
}

// The prompt on its own, frame by frame, with an injected clock, a loopback
// bridge for "Enable receiving" and nudge.json under a fresh XDG_CONFIG_HOME.
class NudgePrompt : public ::testing::Test {
 protected:
  // The bridge answers the mode change with 200. With this status, no nudge.json and the clock at
  // kNow, open_and_settle expects the prompt to open.
  void SetUp() override {
    bridge_.on("/admin/mode", Reply::json(200, "{}"));
    app_.bridge_port = bridge_.port();
    app_.bridge_cell->replace(BridgeStatus{"probe", 3, true, false});
  }

  std::function<void()> prompt() {
    // The clock is read from now_ on every frame, so a test moves time by assigning now_.
    return [this] { run_nudge_prompt(app_, ui_.gui(), now_); };
  }
  fs::path nudge_file() const { return std::filesystem::path(config_.path()) / "kestorwillow" / "nudge.json"; }
  ImGuiWindow* window() { return ImGui::FindWindowByName(kNudgeTitle); }
  // When the label is missing, the EXPECT fails and a static empty item comes back, so the test
  // goes on without dereferencing null.
  const TraceItem& button(const char* label) {
    const TraceItem* item = ui_.trace().find(Kind::Button, label);
    EXPECT_NE(item, nullptr) << label;
    static TraceItem none;
    return item ? *item : none;
  }
  const TraceItem& text(const std::string& t) {
    const TraceItem* item = ui_.trace().find_text(t);
    EXPECT_NE(item, nullptr) << t;
    static TraceItem none;
    return item ? *item : none;
  }
  // A new window is measured in its first frame and drawn at its size from
  // the next (the runner draws that one at once).
  void open_and_settle() {
    // Settling first lets the prompt open. The two frames after it give the window its measured
    // size before the layout is checked.
    ui_.settle(prompt());
    ui_.frame(prompt());
    ui_.frame(prompt());
    ASSERT_TRUE(app_.nudge_open);
  }
  bool shown() { return ui_.trace().find_text(kNudgeHint) != nullptr; }

  // Declared first because members are built in order, and xdg_ needs config_'s path to set
  // XDG_CONFIG_HOME. On teardown the variable is restored before the directory goes.
  test::TempDir config_;
  test::ScopedEnv xdg_{"XDG_CONFIG_HOME", config_.path()};
  LoopbackHttpServer bridge_;
  test::HeadlessUi ui_;
  DesktopApp app_;
  WallClock now_ = at(kNow);
};

TEST_F(NudgePrompt, BodyTextsSpacesAndButtons) {
  open_and_settle();
  const TraceItem& count = text(nudge_count_text(3));
  EXPECT_EQ(count.color, TEXT_DARK);
  EXPECT_FLOAT_EQ(count.size, kBodyTextSize);
  const TraceItem& hint = text(kNudgeHint);
  EXPECT_EQ(hint.color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(hint.size, kBodyTextSize);
  // The hint starts 9 points below the count text, within half a point.
  EXPECT_NEAR(hint.min.y, count.max.y + 3.0f + 6.0f, 0.5f);
  // Both wrap at the content width.
  EXPECT_LE(count.max.x - count.min.x, kNudgeContentWidth);
  // At this width the count text wraps to exactly two lines.
  EXPECT_FLOAT_EQ(count.max.y - count.min.y, 2 * kBodyTextSize);

  const TraceItem& enable = button(kEnableReceivingLabel);
  const TraceItem& later = button(kNudgeLaterLabel);
  const TraceItem& never = button(kNudgeNeverLabel);
  // The buttons sit 13 points below the hint, in one row 8 points apart.
  EXPECT_NEAR(enable.min.y, hint.max.y + 3.0f + 10.0f, 0.5f);
  EXPECT_FLOAT_EQ(later.min.y, enable.min.y);
  EXPECT_FLOAT_EQ(never.min.y, enable.min.y);
  EXPECT_FLOAT_EQ(later.min.x, enable.max.x + 8.0f);
  EXPECT_FLOAT_EQ(never.min.x, later.max.x + 8.0f);
  for (const TraceItem* b : {&enable, &later, &never}) EXPECT_EQ(b->color, BUTTON_GREY);

  ImGuiWindow* w = window();
  ASSERT_NE(w, nullptr);
  // The width is the content width plus padding on both sides, and the text starts right after the
  // left padding.
  EXPECT_FLOAT_EQ(w->Size.x, kNudgeContentWidth + 2 * ImGui::GetStyle().WindowPadding.x);
  EXPECT_FLOAT_EQ(count.min.x, w->Pos.x + ImGui::GetStyle().WindowPadding.x);
  // As tall as its content.
  EXPECT_NEAR(w->Pos.y + w->Size.y, enable.max.y + ImGui::GetStyle().WindowPadding.y, 1.0f);
  EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoCollapse);
  EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoResize);
  EXPECT_FALSE(w->Flags & ImGuiWindowFlags_NoMove);
  EXPECT_FALSE(fs::exists(nudge_file()));  // nothing saved while it stays open
}

TEST_F(NudgePrompt, LaterSavesTheTimeAndComesBackAfterTheInterval) {
  open_and_settle();
  // Later closes the prompt, saves kNow and shows no toast. At exactly 14 days it stays closed,
  // because the comparison is strict; one second more reopens it. The bridge is never asked
  // anything.
  ui_.click(test::centre(button(kNudgeLaterLabel)), prompt());
  EXPECT_FALSE(app_.nudge_open);
  EXPECT_EQ(test::read_file(nudge_file()), saved_file(kNow, false));
  EXPECT_FALSE(app_.toast);

  ui_.frame(prompt());
  EXPECT_FALSE(shown());
  now_ = at(kNow + 1'209'600);
  ui_.frame(prompt());
  EXPECT_FALSE(app_.nudge_open);
  now_ = at(kNow + 1'209'601);
  ui_.frame(prompt());
  EXPECT_TRUE(app_.nudge_open);
  EXPECT_TRUE(shown());
  EXPECT_EQ(bridge_.request_count(), 0u);
}

TEST_F(NudgePrompt, CloseButtonActsAsLater) {
  open_and_settle();
  ImGuiWindow* w = window();
  ASSERT_NE(w, nullptr);
  ImRect bar = w->TitleBarRect();
  // The close button sits at the right end of the title bar, about one font size wide. Its centre
  // is half a font from the right edge, halfway down the bar. The font size is the bar height less
  // the frame padding above and below.
  float font = w->TitleBarHeight() - 2 * ImGui::GetStyle().FramePadding.y;
  ImVec2 close(bar.Max.x - font / 2, bar.Min.y + w->TitleBarHeight() / 2);
  ui_.click(close, prompt());
  EXPECT_FALSE(app_.nudge_open);
  EXPECT_EQ(test::read_file(nudge_file()), saved_file(kNow, false));
  EXPECT_FALSE(app_.toast);
  EXPECT_EQ(bridge_.request_count(), 0u);
}

TEST_F(NudgePrompt, NeverAskAgainHoldsInThisRunAndTheNext) {
  open_and_settle();
  ui_.click(test::centre(button(kNudgeNeverLabel)), prompt());
  EXPECT_EQ(test::read_file(nudge_file()), saved_file(kNow, true));
  EXPECT_TRUE(app_.nudge.never);
  // 100,000,000 s is far past the interval, yet the never flag keeps the prompt shut.
  now_ = at(kNow + 100'000'000);
  ui_.frame(prompt());
  EXPECT_FALSE(app_.nudge_open);
  EXPECT_FALSE(shown());
  // Reading the file back gives the same state, so the next run stays quiet too.
  EXPECT_EQ(load_nudge_state(), (NudgeState{kNow, true}));
}

TEST_F(NudgePrompt, EnableReceivingPostsSetsTheToastAndSaves) {
  open_and_settle();
  // Enable closes the prompt, sets the toast and saves like Later. The POST may arrive after the
  // click, hence the wait of up to 10 s.
  ui_.click(test::centre(button(kEnableReceivingLabel)), prompt());
  EXPECT_FALSE(app_.nudge_open);
  ASSERT_TRUE(app_.toast);
  EXPECT_EQ(app_.toast->text, kReceivingEnabledToast);
  EXPECT_EQ(test::read_file(nudge_file()), saved_file(kNow, false));
  ASSERT_TRUE(bridge_.wait_for_requests(1, 10s));
  auto request = bridge_.requests().at(0);
  EXPECT_EQ(request.request_line, "POST /admin/mode HTTP/1.1");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.body, "{\"mode\":\"receive\"}");
}

TEST_F(NudgePrompt, StaysOpenWhateverTheCellsDo) {
  open_and_settle();
  // Once open, the prompt does not close when the signals change. Fewer peers, a found phone or an
  // unreachable bridge only change the count text, and nothing is saved.
  app_.bridge_cell->replace(BridgeStatus{"probe", 1, true, false});
  ui_.frame(prompt());
  EXPECT_NE(ui_.trace().find_text(nudge_count_text(1)), nullptr);
  app_.bridge_cell->replace(BridgeStatus{"probe", 0, true, false});
  app_.peer_cell->replace({DiscoveredPeer{"p", "Phone", "android", "P", "10.0.0.9", 1}});
  ui_.frame(prompt());
  EXPECT_TRUE(app_.nudge_open);
  EXPECT_NE(ui_.trace().find_text(nudge_count_text(0)), nullptr);
  app_.bridge_cell->replace(bridge_status_unreachable());
  ui_.frame(prompt());
  EXPECT_TRUE(shown());
  EXPECT_FALSE(fs::exists(nudge_file()));
}

TEST_F(NudgePrompt, NeverOpensWhileAPhoneIsFound) {
  // A discovered peer counts as a receiving phone, so the prompt is not due.
  app_.peer_cell->replace({DiscoveredPeer{"p", "Phone", "android", "P", "10.0.0.9", 1}});
  ui_.settle(prompt());
  EXPECT_FALSE(app_.nudge_open);
  EXPECT_FALSE(shown());
}

TEST_F(NudgePrompt, AnAnswerBeforeTheEpochStoresZero) {
  app_.nudge_open = true;  // opened earlier, then the clock was set back
  now_ = WallClock{} - 10s;
  open_and_settle();
  // The answer has no wall-clock seconds, so last_prompt is stored as 0.
  ui_.click(test::centre(button(kNudgeLaterLabel)), prompt());
  EXPECT_EQ(test::read_file(nudge_file()), saved_file(0, false));
  ui_.frame(prompt());
  EXPECT_FALSE(app_.nudge_open);  // not due before the epoch
}

TEST_F(NudgePrompt, AFailedSaveKeepsTheAnswerInMemory) {
  // A plain file as the config home means the directory under it cannot be made, so the save
  // fails.
  fs::path blocker = std::filesystem::path(config_.path()) / "file";
  { std::ofstream(blocker) << "x"; }
  test::ScopedEnv xdg("XDG_CONFIG_HOME", blocker.string());
  open_and_settle();
  ui_.click(test::centre(button(kNudgeNeverLabel)), prompt());
  // The answer is still held in memory, so the prompt stays closed for this run.
  EXPECT_EQ(app_.nudge, (NudgeState{kNow, true}));
  ui_.frame(prompt());
  EXPECT_FALSE(shown());
}

TEST_F(NudgePrompt, StaysOnTheDisplayWhenMovedOff) {
  open_and_settle();
  // The window is moved past the right edge and above the top. Two frames later its right edge
  // meets the display width and its top is 0.
  ImGui::SetWindowPos(kNudgeTitle, ImVec2(5000.0f, -300.0f));
  ui_.frame(prompt());
  ui_.frame(prompt());
  ImGuiWindow* w = window();
  ASSERT_NE(w, nullptr);
  ImVec2 display = ImGui::GetIO().DisplaySize;
  EXPECT_FLOAT_EQ(w->Pos.x + w->Size.x, display.x);
  EXPECT_FLOAT_EQ(w->Pos.y, 0.0f);
}

// The whole frame: with no nudge.json the prompt opens in the first frame
// after the bridge poll stored a probing status, in front of the column.
TEST(NudgePromptInTheFrame, OpensInTheFirstFrameThatSeesTheStatus) {
  test::TempDir config;
  test::ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
  test::HeadlessUi ui;
  DesktopApp app;
  // A fresh directory with no nudge.json gives the defaults.
  app.nudge = load_nudge_state();
  auto frame = [&] { desktop_app_update(app, ui.gui()); };
  // Until the bridge status shows probing, the prompt stays closed.
  ui.settle(frame);
  EXPECT_FALSE(app.nudge_open);
  app.bridge_cell->replace(BridgeStatus{"probe", 3, true, false});
  ui.frame(frame);
  EXPECT_TRUE(app.nudge_open);
  EXPECT_NE(ui.trace().find_text(nudge_count_text(3)), nullptr);
  // Drawn after the column.
  const auto& items = ui.trace().items;
  // A prefix match: rfind from position 0 only finds the text at the start.
  auto footer = std::find_if(items.begin(), items.end(), [](const TraceItem& i) { return i.text.rfind("KestorWillow 1.0.0", 0) == 0; });
  auto body = std::find_if(items.begin(), items.end(), [](const TraceItem& i) { return i.text == kNudgeHint; });
  // The trace is in draw order, so the footer coming before the hint means the prompt was drawn
  // after the column.
  EXPECT_LT(footer, body);

  // Answering in the frame: the file holds the wall clock of the answer.
  ui.settle(frame);
  ui.frame(frame);
  const TraceItem later = *ui.trace().find(Kind::Button, kNudgeLaterLabel);
  // desktop_app_update reads the real system clock, so the saved time is bounded by readings taken
  // just before and after the click.
  std::uint64_t before = *wall_clock_seconds(std::chrono::system_clock::now());
  ui.click(test::centre(later), frame);
  std::uint64_t after = *wall_clock_seconds(std::chrono::system_clock::now());
  NudgeState saved = load_nudge_state();
  EXPECT_GE(saved.last_prompt, before);
  EXPECT_LE(saved.last_prompt, after);
  EXPECT_FALSE(saved.never);
}

}  // namespace
}  // namespace kw
