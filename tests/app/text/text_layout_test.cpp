#include "app/text/text_layout.h"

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

// A short text with its control and non-ASCII bytes escaped; a long one by its length.
std::string shown(const std::string& text) {
  if (text.size() > 80) return "of " + std::to_string(text.size()) + " bytes";
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f) {
      out += c;
    } else {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out + "\"";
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
    const std::string what = "text " + shown(text) + ", wrap " + std::to_string(wrap);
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
                std::string_view(text).substr(line.begin, line.end - line.begin),
                std::string_view(text).substr(line.end), IM_COL32(10, 20, 30, 255), clip);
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

// NUL, carriage returns and broken UTF-8, alone, together and where a wrap
// falls: ImGui draws a NUL as the fallback glyph and goes on, skips "\r",
// wraps before and after a NUL, and lets a broken sequence take the bytes
// after it up to its first NULs (a "\n" among them too).
TEST_F(TextLayoutVsImGui, NulCarriageReturnAndBrokenUtf8MeasureAndDrawAsImGuiDoes) {
  using namespace std::string_literals;
  const std::string texts[] = {
      "\0"s, "\0abc"s, "ab\0cd"s, "abc\0"s, "\0\0"s, "a\0\0b"s, "a\0\nb"s, "a\n\0"s, "\0\n"s, "\0 \0  \0x"s,
      "\r"s, "a\rb"s, "\r\n"s, "a\r\nb"s, "\n\r"s, "a\n\rb"s, "\n"s, "a\n"s, "a\n\n"s, "a\n\n\n"s, "\n\n"s,
      "\r\r\n\n\r"s, "a\r\0\rb"s,
      // A sequence broken by a NUL or a line break, also at the text's end.
      "\xc3\0"s, "\xc3\0ab"s, "\xe2\0\0x"s, "\xe2\x82\0x"s, "\xf0\0\0\0y"s, "\xe2\0\n"s, "ab\xe2\0\ncd"s,
      "\xf0\0\0\nab"s, "\xc3\n"s, "\xc3\nx"s, "\xe2\x82\n"s, "\xc3\r\n"s, "\xc3\rx"s, "\x80\0"s, "\xff\0a"s,
      "a\xe2\0"s, "\xf0\x9f\0\r"s, "\xc3\xa9\0\xc3"s,
      // Words around the wrap point.
      "lorem ipsum\0dolor sit\ramet, consectetur \0 adipiscing\r\n elit\n\r sed\0\0do"s,
      "caf\xc3\xa9 \xe2\0 word \xc3\0\ntail \xe2\x82\r\0 end\xf0\0\0"s,
      "\0\0\0 aaaa\0bbbb\rcccc\0 \r dddd \0"s,
  };
  const ImVec4 everything(-1e9f, -1e9f, 1e9f, 1e9f);
  for (const std::string& text : texts) {
    compare(text, 0.0f, ImVec2(24.3f, 40.7f), everything);
    // Widths from under one glyph to the whole text, so that the wrap falls
    // at every character.
    for (float wrap = 1.0f; wrap < 400.0f; wrap += 1.7f) compare(text, wrap, ImVec2(24.3f, 40.7f), everything);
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
