// Long texts in labels: laid out once, drawn only where they can show.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"
#include "app/widgets/visuals.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

constexpr std::size_t k40KiB = 40 * 1024;
constexpr std::size_t k1MiB = 1024 * 1024;

// Vertices in the last frame's draw data.
int frame_vertices() {
  int n = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; data != nullptr && i < data->CmdListsCount; ++i) n += data->CmdLists[i]->VtxBuffer.Size;
  return n;
}

enum class Shape { Words, OneRun, ShortLines };

std::string long_text(Shape shape, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 80);
  std::size_t n = 0;
  while (text.size() < bytes) {
    switch (shape) {
      case Shape::Words: text += "ordinary words of a paragraph "; break;
      case Shape::OneRun: text += 'x'; break;
      case Shape::ShortLines: text += "line " + std::to_string(n++ % 1000) + " of seventy characters, give or take a few.....\n"; break;
    }
  }
  text.resize(bytes);
  return text;
}

// `body` in a bare 880 x 960 window, in a region 800 points wide at (24, 22).
void in_window(const std::function<void()>& body, float width = 800.0f) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(880, 960));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("window", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::PopStyleVar();
  ImGui::SetCursorPos(ImVec2(24, 22));  // within the window, so that it scrolls
  {
    RegionScope region(24 + width);
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
  }
  ImGui::End();
}

struct Case {
  const char* name;
  Shape shape;
  bool wrap;
};

class LongLabel : public ::testing::TestWithParam<Case> {};

// The fault: every wrapped row of a long text went into the draw list, past
// the 16-bit index limit, and every frame laid the whole text out again.
TEST_P(LongLabel, DrawsTheSameViewAt40KiBAnd1MiBWithinTheIndexLimit) {
  const Case c = GetParam();
  const TextStyle style{.size = 13.0f, .family = FontFamily::Monospace, .wrap = c.wrap};
  int vertices[2] = {0, 0};
  float heights[2] = {0, 0};
  const std::size_t sizes[2] = {k40KiB, k1MiB};
  for (int i = 0; i < 2; ++i) {
    test::HeadlessUi ui;
    const std::string text = long_text(c.shape, sizes[i]);
    const auto body = [&] { in_window([&] { label(ui.gui(), text, style); }); };
    ui.settle(body);
    const std::uint64_t made = ui.gui().text_layouts.layouts_made();
    for (int f = 0; f < 3; ++f) ui.frame(body);
    EXPECT_EQ(ui.gui().text_layouts.layouts_made(), made) << c.name << ": laid out again in a frame";
    vertices[i] = frame_vertices();
    const TraceItem* item = ui.trace().find_text(text);
    ASSERT_NE(item, nullptr);
    heights[i] = item->max.y - item->min.y;
  }
  EXPECT_GT(vertices[0], 100) << c.name << ": nothing drawn";
  EXPECT_LT(vertices[1], 1 << 16) << c.name;
  // The same first screen of text, whatever follows it out of view.
  EXPECT_EQ(vertices[1], vertices[0]) << c.name;
  // The item keeps the whole text's height, so the area scrolls over all of it.
  if (c.shape != Shape::OneRun || c.wrap) EXPECT_GT(heights[1], heights[0] * 20) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, LongLabel,
                         ::testing::Values(Case{"words", Shape::Words, true}, Case{"run", Shape::OneRun, true},
                                           Case{"lines", Shape::ShortLines, true},
                                           Case{"unwrapped_lines", Shape::ShortLines, false},
                                           Case{"unwrapped_run", Shape::OneRun, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LongLabel, OutOfViewDrawsNothingOfIt) {
  test::HeadlessUi ui;
  const std::string text = long_text(Shape::Words, k1MiB);
  const TextStyle style{.size = 13.0f};
  int with_label = 0, without = 0;
  for (bool draw : {true, false}) {
    const auto body = [&] {
      in_window([&] {
        ImGui::Dummy(ImVec2(10, 2000));  // below the window's bottom
        if (draw) label(ui.gui(), text, style);
      });
    };
    ui.settle(body);
    ui.frame(body);
    (draw ? with_label : without) = frame_vertices();
  }
  EXPECT_EQ(with_label, without);
}

TEST(LongLabel, ScrolledToItsEndDrawsItsLastLine) {
  test::HeadlessUi ui;
  std::string text = long_text(Shape::ShortLines, k1MiB) + "THE LAST LINE";
  const TextStyle style{.size = 13.0f};
  float text_top = 0.0f, text_bottom = 0.0f;
  std::optional<float> scroll_to;
  const auto body = [&] {
    in_window([&] {
      if (scroll_to) ImGui::SetScrollY(*scroll_to);
      label(ui.gui(), text, style);
      text_top = ImGui::GetItemRectMin().y;
      text_bottom = ImGui::GetItemRectMax().y;
    });
  };
  ui.settle(body);
  // Scroll the window so that the text's last line sits in view.
  scroll_to = text_bottom - text_top - 400.0f;
  ui.frame(body);
  ui.frame(body);
  ui.frame(body);
  ASSERT_LE(text_bottom, 960.0f);  // its last line in view
  // Glyphs drawn near the text's bottom, within the window.
  int near_bottom = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      if (v.pos.y > text_bottom - 14.0f && v.pos.y < text_bottom + 1.0f) ++near_bottom;
    }
  }
  EXPECT_GE(near_bottom, 4 * 10);  // "THE LAST LINE": 11 visible glyphs
  EXPECT_LT(frame_vertices(), 1 << 16);
}

TEST(LongLabelLayout, KeptAcrossFramesAndMadeAgainForANewWidthOrNewGlyphs) {
  test::HeadlessUi ui;
  const std::string text = long_text(Shape::Words, k1MiB);
  float width = 800.0f;
  bool new_glyph = false;
  const auto body = [&] {
    in_window([&] {
      // Above the long text, in view: baked on demand.
      if (new_glyph) label(ui.gui(), "\xce\xbb\xce\xbe", TextStyle{.size = 13.0f});  // Greek
      label(ui.gui(), text, TextStyle{.size = 13.0f});
    }, width);
  };
  ui.settle(body);
  TextLayoutCache& cache = ui.gui().text_layouts;
  const std::uint64_t made = cache.layouts_made();
  for (int i = 0; i < 5; ++i) ui.frame(body);
  EXPECT_EQ(cache.layouts_made(), made);

  width = 600.0f;
  ui.frame(body);
  EXPECT_EQ(cache.layouts_made(), made + 1);
  ui.frame(body);
  EXPECT_EQ(cache.layouts_made(), made + 1);
  EXPECT_EQ(cache.layout_count(), 1u);  // the 800-point layout went with the frame that did not use it

  const std::uint64_t generation = ui.fonts().glyph_generation();
  new_glyph = true;
  ui.frame(body);  // asks for the Greek glyphs
  ui.frame(body);  // drawn after they were baked
  EXPECT_GT(ui.fonts().glyph_generation(), generation);
  EXPECT_EQ(cache.layouts_made(), made + 2);
  ui.frame(body);
  EXPECT_EQ(cache.layouts_made(), made + 2);
}

TEST(LongLabelLayout, TheCacheHoldsOnlyWhatTheLastFramesDrew) {
  test::HeadlessUi ui;
  for (int i = 0; i < 40; ++i) {
    const std::string text = std::to_string(i) + long_text(Shape::Words, k40KiB);
    ui.frame([&] {
      in_window([&] {
        label(ui.gui(), text, TextStyle{.size = 13.0f});
        (void)text_size(ui.gui(), text, TextStyle{.size = 13.0f});
      });
    });
    EXPECT_LE(ui.gui().text_layouts.text_count(), 2u);
    EXPECT_LE(ui.gui().text_layouts.layout_count(), 4u);
  }
}

std::vector<ImDrawVert> frame_vertex_list() {
  std::vector<ImDrawVert> out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; data != nullptr && i < data->CmdListsCount; ++i) {
    out.insert(out.end(), data->CmdLists[i]->VtxBuffer.begin(), data->CmdLists[i]->VtxBuffer.end());
  }
  return out;
}

// A notification text long enough to keep its layout, with NULs (legal in
// the hub's JSON) at its start, inside it and at its end, and carriage
// returns and broken UTF-8 before a line break: drawn and sized as ImGui's own text item draws the same bytes,
// each NUL as the fallback glyph, the text going on after it.
TEST(LongLabel, NulsAndCarriageReturnsDrawAsImGuisTextItemDrawsThem) {
  using namespace std::string_literals;
  std::string text = "\0Backup\0 finished \xe2\0\n\0\r\n"s;
  while (text.size() < 600) text += "copied\0 photos\r and notes \xc3\0 "s;
  text.resize(600);
  text += "\0"s;
  ASSERT_GE(text.size(), 512u);  // the long-text path
  const TextStyle style{.size = 13.0f};
  test::HeadlessUi ui;
  bool imgui_item = false;
  ImVec2 size;
  const auto body = [&] {
    in_window([&] {
      if (!imgui_item) {
        label(ui.gui(), text, style);
      } else {
        ImGui::PushFont(ui.fonts().get(style.family, style.size));
        ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(text_color(style)));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + available_width());
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        ImGui::PopFont();
      }
      size = ImGui::GetItemRectSize();
    });
  };
  ui.settle(body);
  ui.frame(body);
  const std::vector<ImDrawVert> ours = frame_vertex_list();
  const ImVec2 our_size = size;
  imgui_item = true;
  ui.frame(body);
  const std::vector<ImDrawVert> theirs = frame_vertex_list();
  EXPECT_EQ(our_size.x, size.x);
  EXPECT_EQ(our_size.y, size.y);
  EXPECT_GE(our_size.y, 13.0f * 5);  // all of it: 600 bytes on lines of 800 points
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_NEAR(ours[i].pos.x, theirs[i].pos.x, 0.01f) << "vertex " << i;
    EXPECT_FLOAT_EQ(ours[i].pos.y, theirs[i].pos.y) << "vertex " << i;
    EXPECT_FLOAT_EQ(ours[i].uv.x, theirs[i].uv.x) << "vertex " << i;
    EXPECT_FLOAT_EQ(ours[i].uv.y, theirs[i].uv.y) << "vertex " << i;
    if (::testing::Test::HasFailure()) break;
  }
}

// A row's label cut at the row's button: only the part before the cut is
// drawn, whatever the length of the name.
TEST(LongLabel, AnUnwrappedLineClippedInARowDrawsOnlyUpToTheClip) {
  int vertices[2] = {0, 0};
  const std::size_t sizes[2] = {k40KiB, k1MiB};
  for (int i = 0; i < 2; ++i) {
    test::HeadlessUi ui;
    const std::string name(sizes[i], 'n');
    const auto body = [&] {
      in_window([&] {
        ClipRightScope clip(300.0f);
        label(ui.gui(), name, TextStyle{.size = 12.5f, .strong = true, .wrap = false});
      });
    };
    ui.settle(body);
    ui.frame(body);
    vertices[i] = frame_vertices();
  }
  EXPECT_EQ(vertices[0], vertices[1]);
  EXPECT_LT(vertices[1], 4 * 300);  // no more glyphs than 280 points can hold
  EXPECT_GT(vertices[1], 4 * 20);
}

}  // namespace
}  // namespace kw
