#include "app/platform/layout_watch.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "support/headless_ui.h"

namespace kw {
namespace {

// The whole display as one window, as the central panel is.
void panel(const std::function<void()>& body) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::Begin("##panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  body();
  ImGui::End();
}

// Like the clipboard card's text box, far below the 960-point display.
void clipped_child() {
  ImGui::Dummy(ImVec2(10.0f, 1500.0f));
  if (ImGui::BeginChild("##box", ImVec2(300.0f, 110.0f))) {
    for (int i = 0; i < 20; ++i) ImGui::TextUnformatted("a line of clipboard text");
  }
  ImGui::EndChild();
}

class LayoutWatchTest : public ::testing::Test {
 protected:
  // One frame; whether the watch says the next would lay out differently.
  bool frame(const std::function<void()>& body) {
    ui_.frame(body);
    return watch_.moved(*ImGui::GetCurrentContext());
  }
  // Frames until one is settled; how many moved before it (-1: none settled in 10).
  int frames_until_settled(const std::function<void()>& body) {
    for (int i = 0; i < 10; ++i) {
      if (!frame(body)) return i;
    }
    return -1;
  }

  test::HeadlessUi ui_;
  LayoutWatch watch_;
};

TEST_F(LayoutWatchTest, ChildClippedOutOfViewIsSettled) {
  const auto body = [] { panel(clipped_child); };
  ui_.settle(body);
  ASSERT_GE(frames_until_settled(body), 0);
  // What made the window busy: ImGui hides the clipped child anew each frame.
  const ImGuiWindow* box = nullptr;
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active) box = w;
  }
  ASSERT_NE(box, nullptr);
  EXPECT_GT(box->HiddenFramesCanSkipItems, 0);
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(frame(body)) << i;
}

TEST_F(LayoutWatchTest, NewWindowSettlesWithinTwoFrames) {
  const auto base = [] { panel([] { ImGui::TextUnformatted("column"); }); };
  ui_.settle(base);
  ASSERT_GE(frames_until_settled(base), 0);
  const auto with_window = [&] {
    base();
    ImGui::Begin("Appearing", nullptr, ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted("measured while hidden");
    ImGui::End();
  };
  // Hidden in its first frame while measured, sized in the second.
  EXPECT_TRUE(frame(with_window));
  const int more = frames_until_settled(with_window);
  EXPECT_GE(more, 1);
  EXPECT_LE(more, 2);
  // Gone again: one frame for the change.
  EXPECT_TRUE(frame(base));
  EXPECT_FALSE(frame(base));
}

// A fixed width and a zero height every frame: the window fits its content,
// as the enable-receiving prompt does. ImGui marks it for auto-fit on every
// frame; open and unchanged, it is settled.
TEST_F(LayoutWatchTest, AutoFitWindowSettlesAndFollowsItsContent) {
  int lines = 2;
  const auto body = [&] {
    panel([] { ImGui::TextUnformatted("column"); });
    ImGui::SetNextWindowSize(ImVec2(340.0f, 0.0f), ImGuiCond_Always);
    ImGui::Begin("Prompt", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize);
    for (int i = 0; i < lines; ++i) ImGui::TextUnformatted("a line");
    ImGui::End();
  };
  ui_.settle(body);
  ASSERT_GE(frames_until_settled(body), 0);
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(frame(body)) << i;
  lines = 3;  // a longer text: the height follows one frame late
  EXPECT_TRUE(frame(body));
  EXPECT_GE(frames_until_settled(body), 0);
  EXPECT_FALSE(frame(body));
}

TEST_F(LayoutWatchTest, ScrollAskedForInAFrameNeedsTheNext) {
  bool scroll = false;
  const auto body = [&] {
    panel([&] {
      ImGui::Dummy(ImVec2(10.0f, 3000.0f));
      if (scroll) ImGui::SetScrollY(500.0f);
    });
  };
  ui_.settle(body);
  ASSERT_GE(frames_until_settled(body), 0);
  scroll = true;
  EXPECT_TRUE(frame(body));  // applied by the next frame's Begin
  scroll = false;
  EXPECT_TRUE(frame(body));  // scrolled: the window moved its content
  EXPECT_FALSE(frame(body));
}

}  // namespace
}  // namespace kw
