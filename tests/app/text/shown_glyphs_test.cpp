// Only glyphs that show inside the clip take cells of the glyph cache: rows
// kept beyond the view, texts cut at a button or an edge, and lines of a long
// text scrolled away bake nothing.
#include "app/text/shown_glyphs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/desktop_app.h"
#include "app/desktop_app_update.h"
#include "app/platform/fonts/cjk_font.h"
#include "app/widgets/buttons.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"
#include "common/utf8_decode.h"
#include "common/utf8_encode.h"
#include "support/drawn_vertices.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

std::string cjk_run(char32_t first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) append_utf8(text, first + static_cast<char32_t>(i));
  return text;
}

// Frames of `body` until no glyph waits and none asks for another frame;
// the number of frames, or -1 past `limit`.
int frames_until_quiet(test::HeadlessUi& ui, const std::function<void()>& body, int limit) {
  for (int frames = 1; frames <= limit; ++frames) {
    ui.frame(body);
    if (!ui.fonts().needs_rebuild() && !ui.fonts().wants_retry()) return frames;
  }
  return -1;
}

bool inside(ImVec2 p, const ImVec4& clip) { return p.x > clip.x && p.x < clip.z && p.y > clip.y && p.y < clip.w; }

// Corners of replacement-character glyphs (of any font) inside the clip of
// their draw command in the last frame, and corners of any glyph there.
struct ShownGlyphs {
  int replacement = 0;
  int all = 0;
};
ShownGlyphs shown_glyph_corners() {
  std::vector<ImVec2> fallback_corners;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    const ImFontGlyph* g = font->FallbackGlyph;
    fallback_corners.push_back(ImVec2(g->U0, g->V0));
    fallback_corners.push_back(ImVec2(g->U1, g->V1));
  }
  ShownGlyphs out;
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  for (const test::DrawnVertex& v : test::drawn_vertices()) {
    if (!inside(v.pos, v.clip) || (v.uv.x == white.x && v.uv.y == white.y)) continue;
    ++out.all;
    for (ImVec2 c : fallback_corners) out.replacement += v.uv.x == c.x && v.uv.y == c.y;
  }
  return out;
}

// The trusted devices of the fault: 45, each named with 166 Chinese
// characters of its own (498 bytes, drawn on the short path), the last
// ones and a notification below them in view.
TEST(ShownGlyphs, FullPageScrolledToTheEndDrawsEveryVisibleCharacter) {
  if (!first_regular_file(kCjkFontPaths)) GTEST_SKIP() << "no NotoSansCJK-Regular.ttc on this machine";
  test::HeadlessUi ui;
  ASSERT_TRUE(install_fonts(ui.fonts(), kCjkFontPaths));
  DesktopApp app;
  HubSnapshot snapshot;
  for (int i = 0; i < 45; ++i) {
    snapshot.trusted.push_back(
        Trusted{"device-" + std::to_string(i), cjk_run(0x4E00 + static_cast<char32_t>(i * 166), 166), "android"});
  }
  snapshot.notifications.push_back(NotificationView{"Chat", "再见", "Ωμέγα Ж 你好 😀"});
  app.hub_cell->replace(snapshot);
  const auto body = [&] { desktop_app_update(app, ui.gui()); };
  ui.set_mouse(ImVec2(440, 480), false);
  ASSERT_GT(frames_until_quiet(ui, body, 400), 0);
  ImGui::GetIO().MouseWheel = -1000.0f;  // to the end
  ui.frame(body);
  ImGui::GetIO().MouseWheel = 0.0f;
  ASSERT_GT(frames_until_quiet(ui, body, 400), 0) << "never quiet";

  const TraceItem* title = ui.trace().find_text("Chat \u00b7 再见");
  ASSERT_NE(title, nullptr);
  EXPECT_GT(title->min.y, 0.0f);
  EXPECT_LT(title->max.y, 960.0f) << "the notification is in view";
  const ShownGlyphs shown = shown_glyph_corners();
  EXPECT_GT(shown.all, 4 * 300) << "rows of names in view";
  EXPECT_EQ(shown.replacement, 0);
  // Baked: what the view shows, not the 7,470 characters the page holds.
  EXPECT_LT(ui.fonts().baked_glyphs(), 7470u / 3);
}

// Where a text is cut: the characters before the cut are baked, those
// beyond it are not, though the text holds them.
struct CutCase {
  const char* name;
  // Draws the 40 characters at the cursor of an 880-point window, cut 120
  // points to the right of the text's start, and returns that start.
  std::function<float(GuiContext&, const std::string&)> draw;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

constexpr float kCutAfter = 120.0f;

class ShownGlyphsCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(ShownGlyphsCut, BakesOnlyTheCharactersBeforeTheCut) {
  if (!first_regular_file(kCjkFontPaths)) GTEST_SKIP() << "no NotoSansCJK-Regular.ttc on this machine";
  const CutCase c = GetParam();
  test::HeadlessUi ui;
  ASSERT_TRUE(install_fonts(ui.fonts(), kCjkFontPaths));
  const std::string text = cjk_run(0x5E00, 40);
  float start = 0.0f;
  const auto body = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(880, 960));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("window", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PopStyleVar(2);
    start = c.draw(ui.gui(), text);
    ImGui::End();
  };
  ASSERT_GT(frames_until_quiet(ui, body, 50), 0) << c.name;
  const ImFont* font = ui.fonts().get(FontFamily::Proportional, kBodyTextSize);
  const ImFontGlyph* first = font->FindGlyphNoFallback(0x5E00);
  ASSERT_NE(first, nullptr) << c.name << ": the first character shows";
  // Drawn as the replacement character before it was baked, a character
  // took another advance; either counts.
  const float narrow = std::min(first->AdvanceX, font->FallbackGlyph->AdvanceX);
  const float wide = std::max(first->AdvanceX, font->FallbackGlyph->AdvanceX);
  const int surely_shown = static_cast<int>(std::floor(kCutAfter / wide)) - 1;
  const int maybe_shown = static_cast<int>(std::ceil(kCutAfter / narrow)) + 1;
  ASSERT_LT(maybe_shown, 20);
  for (int i = 0; i < 40; ++i) {
    const bool baked = font->FindGlyphNoFallback(static_cast<ImWchar>(0x5E00 + i)) != nullptr;
    if (i < surely_shown) EXPECT_TRUE(baked) << c.name << ": character " << i;
    if (i >= maybe_shown) EXPECT_FALSE(baked) << c.name << ": character " << i << " is cut away";
  }
  EXPECT_GT(start, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ShownGlyphsCut,
    ::testing::Values(
        // A button whose right part lies past the window's right edge.
        CutCase{"button_at_the_window_edge",
                [](GuiContext& gui, const std::string& text) {
                  const float x = 880.0f - kCutAfter - ImGui::GetStyle().FramePadding.x;
                  ImGui::SetCursorScreenPos(ImVec2(x, 100));
                  card_button(gui, text, plain_button());
                  return x + ImGui::GetStyle().FramePadding.x;
                }},
        // A one-line name that ends where its row's button begins.
        CutCase{"name_before_its_button",
                [](GuiContext& gui, const std::string& text) {
                  ImGui::SetCursorScreenPos(ImVec2(100, 100));
                  const ButtonLook look = plain_button(ImVec2(64.0f, 26.0f));
                  const float button = card_button_size(gui, "Revoke", look).x;
                  const float spacing = ImGui::GetStyle().ItemSpacing.x;
                  RegionScope region(100 + kCutAfter + spacing + button);
                  const TextStyle style{.wrap = false};
                  name_and_detail_row(gui, text, style, "", style, ImVec2(button, 26.0f), [&](Row& row) {
                    row.place_right(ImVec2(button, 26.0f));
                    card_button(gui, "Revoke", look);
                  });
                  return 100.0f;
                }},
        // A label running past the edge of the child window it is in.
        CutCase{"label_at_a_box_edge",
                [](GuiContext& gui, const std::string& text) {
                  ImGui::SetCursorScreenPos(ImVec2(100, 100));
                  ImGui::BeginChild("box", ImVec2(kCutAfter, 60), false, ImGuiWindowFlags_NoScrollbar);
                  label(gui, text, TextStyle{.wrap = false});
                  ImGui::EndChild();
                  return 100.0f;
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// 1 MiB of Chinese words from 3,000 characters in a random order: each
// screen of it holds characters not drawn before, and the whole fits the
// glyph cache only in part.
std::string mebibyte_of_chinese() {
  std::string text;
  unsigned seed = 1;
  for (unsigned i = 0; text.size() < (1u << 20); ++i) {
    seed = seed * 1103515245u + 12345u;
    append_utf8(text, 0x4E00 + ((seed >> 8) & 0xFFFFFF) % 3000u);
    if (i % 7 == 6) text += ' ';
  }
  return text;
}

// A kept layout made again after each bake notes only the lines it draws:
// the first view and each view scrolled to are baked within a few frames,
// and the rest of the text takes no cell. Each update bakes all that waits,
// so the frames count rounds of baking, not a machine's speed.
TEST(ShownGlyphs, LongTextSettlesInAFewFramesAfterAScroll) {
  if (!first_regular_file(kCjkFontPaths)) GTEST_SKIP() << "no NotoSansCJK-Regular.ttc on this machine";
  test::HeadlessUi ui;
  ASSERT_TRUE(install_fonts(ui.fonts(), kCjkFontPaths));
  const std::string text = mebibyte_of_chinese();
  float scroll_to = -1.0f;
  const auto body = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    if (scroll_to >= 0.0f) ImGui::SetNextWindowScroll(ImVec2(-1.0f, scroll_to));
    scroll_to = -1.0f;
    ImGui::Begin("window", nullptr, ImGuiWindowFlags_NoDecoration);
    label(ui.gui(), text);
    ImGui::End();
  };
  // The first view: its characters only, not the text's 3,000.
  const int start = frames_until_quiet(ui, body, 100);
  std::printf("[ settle ] first view: %d frames\n", start);
  EXPECT_GE(start, 1);
  EXPECT_LE(start, 6);
  EXPECT_LT(ui.fonts().baked_glyphs(), 1500u);
  for (float y : {4000.0f, 40000.0f, 90000.0f, 20000.0f}) {
    scroll_to = y;
    ui.frame(body);  // draws the new lines: their characters wait
    EXPECT_TRUE(ui.fonts().needs_rebuild()) << "at " << y << ": new characters came into view";
    const int frames = frames_until_quiet(ui, body, 100);
    std::printf("[ settle ] at %.0f: %d frames\n", y, frames);
    EXPECT_GE(frames, 1) << "at " << y;
    EXPECT_LE(frames, 4) << "at " << y;
    const ShownGlyphs shown = shown_glyph_corners();
    EXPECT_GT(shown.all, 4 * 200) << "at " << y;
    EXPECT_EQ(shown.replacement, 0) << "at " << y;
  }
}

// A long text (kept and drawn line by line) draws a line more above the view
// and two below it, all clipped away: they take no cell.
TEST(ShownGlyphs, LinesOfALongTextBesideTheViewTakeNoCell) {
  if (!first_regular_file(kCjkFontPaths)) GTEST_SKIP() << "no NotoSansCJK-Regular.ttc on this machine";
  test::HeadlessUi ui;
  ASSERT_TRUE(install_fonts(ui.fonts(), kCjkFontPaths));
  // Line i: 20 characters of its own.
  const auto first_of_line = [](int i) { return static_cast<char32_t>(0x4E00 + i * 20); };
  std::string text;
  for (int i = 0; i < 300; ++i) text += cjk_run(first_of_line(i), 20) + "\n";
  const float size = 13.0f;
  const auto body = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::SetNextWindowScroll(ImVec2(-1.0f, 100 * size + 2.0f));  // line 100 at the top, cut by 2 points
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("window", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PopStyleVar(2);
    label(ui.gui(), text, TextStyle{.size = size, .wrap = false});
    ImGui::End();
  };
  ASSERT_GT(frames_until_quiet(ui, body, 50), 0);
  const ImFont* font = ui.fonts().get(FontFamily::Proportional, size);
  const auto line_baked = [&](int i) {
    int n = 0;
    for (int k = 0; k < 20; ++k) n += font->FindGlyphNoFallback(static_cast<ImWchar>(first_of_line(i) + k)) != nullptr;
    return n;
  };
  // Lines 100 to 122 show, and line 123 in part or not at all (300 points
  // from 2 points into line 100); the ones drawn beside them do not.
  for (int i = 100; i <= 122; ++i) EXPECT_EQ(line_baked(i), 20) << "line " << i;
  for (int i : {98, 99, 124, 125, 126}) EXPECT_EQ(line_baked(i), 0) << "line " << i;
  // Of the lines the first frame did not show (the scroll needs the
  // text's height, known from its first frame on), none else.
  int baked = 0;
  for (int i = 30; i < 300; ++i) baked += line_baked(i);
  EXPECT_GE(baked, 23 * 20);
  EXPECT_LE(baked, 24 * 20);
}

}  // namespace
}  // namespace kw
