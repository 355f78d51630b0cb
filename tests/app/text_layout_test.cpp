#include "app/text_layout.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "support/headless_ui.h"

namespace kw {
namespace {

// Texts that exercise ImGui's line breaking: words, runs of blanks and tabs,
// line breaks (also right after a wrap), punctuation, words longer than the
// width, Latin-1 and general punctuation.
std::vector<std::string> sample_texts() {
  std::vector<std::string> texts;
  std::string words;
  for (int i = 0; i < 300; ++i) words += (i % 7 == 0 ? "Wörd, " : i % 5 == 0 ? "lorem\tipsum  " : "dolor sit amet ");
  texts.push_back(words);
  std::string lines;
  for (int i = 0; i < 120; ++i) lines += "line " + std::to_string(i) + (i % 3 == 0 ? "\n\n" : "\n");
  texts.push_back(lines);
  texts.push_back(std::string(3000, 'x'));
  std::string mixed;
  for (int i = 0; i < 200; ++i) mixed += "a.b,c;d!e?f\"g \xe2\x80\x94 caf\xc3\xa9 " + std::string(static_cast<std::size_t>(i % 40), 'm') + "   \n";
  texts.push_back(mixed);
  texts.push_back(std::string(1200, ' ') + "end");
  return texts;
}

struct Drawn {
  std::vector<ImDrawVert> vertices;
};

Drawn vertices_of(const ImDrawList& list) {
  return Drawn{std::vector<ImDrawVert>(list.VtxBuffer.begin(), list.VtxBuffer.end())};
}

void expect_same_vertices(const Drawn& want, const Drawn& got, const std::string& what) {
  ASSERT_EQ(want.vertices.size(), got.vertices.size()) << what;
  for (std::size_t i = 0; i < want.vertices.size(); ++i) {
    const ImDrawVert& a = want.vertices[i];
    const ImDrawVert& b = got.vertices[i];
    ASSERT_NEAR(a.pos.x, b.pos.x, 0.01f) << what << " vertex " << i;
    ASSERT_FLOAT_EQ(a.pos.y, b.pos.y) << what << " vertex " << i;
    ASSERT_FLOAT_EQ(a.uv.x, b.uv.x) << what << " vertex " << i;
    ASSERT_FLOAT_EQ(a.uv.y, b.uv.y) << what << " vertex " << i;
    ASSERT_EQ(a.col, b.col) << what << " vertex " << i;
  }
}

class TextLayoutVsImGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_.settle([] {});
    font_ = ui_.fonts().get(FontFamily::Proportional, 13.0f);
  }

  // What ImGui draws of `text` at `pos`, and what the layout's lines draw.
  void compare(const std::string& text, float wrap, ImVec2 pos, const ImVec4& clip) {
    const std::string what = "text of " + std::to_string(text.size()) + " bytes, wrap " + std::to_string(wrap);
    ImDrawList imgui(ImGui::GetDrawListSharedData());
    imgui._ResetForNewFrame();
    imgui.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w));
    font_->RenderText(&imgui, 13.0f, pos, IM_COL32(10, 20, 30, 255), clip, text.data(), text.data() + text.size(), wrap,
                      false);

    TextLayout layout = lay_out_text(*font_, 13.0f, text, wrap);
    const ImVec2 want_size = font_->CalcTextSizeA(13.0f, FLT_MAX, wrap, text.data(), text.data() + text.size());
    EXPECT_FLOAT_EQ(layout.size.x, want_size.x) << what;
    EXPECT_FLOAT_EQ(layout.size.y, want_size.y) << what;

    ImDrawList ours(ImGui::GetDrawListSharedData());
    ours._ResetForNewFrame();
    ours.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w));
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
      const TextLine& line = layout.lines[i];
      draw_line(ours, *font_, 13.0f, std::floor(pos.x), std::floor(pos.y) + 13.0f * static_cast<float>(i),
                std::string_view(text).substr(line.begin, line.end - line.begin), IM_COL32(10, 20, 30, 255), clip);
    }
    expect_same_vertices(vertices_of(imgui), vertices_of(ours), what);
  }

  test::HeadlessUi ui_;
  ImFont* font_ = nullptr;
};

TEST_F(TextLayoutVsImGui, WrappedAndUnwrappedTextsBreakMeasureAndDrawAsImGuiDoes) {
  const ImVec4 everything(-1e9f, -1e9f, 1e9f, 1e9f);
  for (const std::string& text : sample_texts()) {
    for (float wrap : {0.0f, 764.0f, 301.5f, 37.0f, 4.0f}) compare(text, wrap, ImVec2(24.3f, 40.7f), everything);
  }
}

TEST_F(TextLayoutVsImGui, ALongLineDrawsOnlyTheGlyphsTheClipShowsAsImGuiDoes) {
  std::string line;
  for (int i = 0; i < 2000; ++i) line += static_cast<char>('a' + i % 26);
  // ImGui keeps the glyphs whose box meets the clip horizontally: the same ones.
  compare(line, 0.0f, ImVec2(-6000.0f, 10.0f), ImVec4(0.0f, 0.0f, 800.0f, 600.0f));
}

// A layout of the text the font book draws, moved to the original's bytes,
// cuts the original where the drawn text was cut: each line of the original,
// made drawable again, is that line of the drawn text.
TEST(TextLayoutOffsets, LinesOfTheOriginalMatchTheLinesDrawn) {
  test::HeadlessUi ui;
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "word \xf0\x9f\x98\x80\xef\xb8\x8f ";        // an emoji and a variation selector
    text += i % 4 == 0 ? "\xee\x80\x81 " : "caf\xc3\xa9 ";  // the text's own private-use character
    if (i % 9 == 0) text += "\n";
  }
  std::string drawn_text;
  TextLayout drawn_layout, moved;
  ui.settle([&] {
    DrawableText drawn = ui.fonts().text(FontFamily::Proportional, 13.0f, text);
    drawn_text = std::string(drawn.text());
    drawn_layout = lay_out_text(*drawn.font, 13.0f, drawn_text, 300.0f);
    moved = drawn_layout;
    move_offsets_to_original(moved, drawn_text, text);
  });
  ASSERT_NE(drawn_text, text);
  ASSERT_GT(drawn_layout.lines.size(), 20u);
  ASSERT_EQ(moved.lines.size(), drawn_layout.lines.size());
  ui.frame([&] {
    for (std::size_t i = 0; i < moved.lines.size(); ++i) {
      const TextLine& o = moved.lines[i];
      const TextLine& d = drawn_layout.lines[i];
      std::string again(ui.fonts().text(FontFamily::Proportional, 13.0f, std::string_view(text).substr(o.begin, o.end - o.begin)).text());
      EXPECT_EQ(again, drawn_text.substr(d.begin, d.end - d.begin)) << "line " << i;
    }
  });
}

}  // namespace
}  // namespace kw
