/*
 * Tests the card widgets, button looks, text colours and style install through a headless UI. Each
 * drawing test wraps its body in in_column and settles the layout. It then reads rectangles,
 * colours and sizes from the widget trace. The hover and press test reads the final vertices sent
 * to the draw list instead. Clicks go through the headless UI's mouse and are counted frame by
 * frame.
 */
#include "app/widgets/buttons.h"
#include "app/widgets/card_chrome.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"

#include <gtest/gtest.h>

#include <set>

#include "app/widgets/visuals.h"
#include "support/drawn_vertices.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

using Kind = TraceItem::Kind;

// `body` inside an 800-point region at (24, 22) of a bare window.
void in_column(const std::function<void()>& body) {
  // The window has a fixed position and size, and its padding is zeroed only while Begin reads it.
  // Its content therefore starts at (0, 0), and the cursor can be set to an exact screen point.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(880, 960));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("column", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::PopStyleVar();
  ImGui::SetCursorScreenPos(ImVec2(24, 22));
  {
    // The card test expects an 800-point card starting at x 24, and the right-placed button ends
    // at 824. Both fit 824 being the region's right edge.
    RegionScope region(824);
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
  }
  ImGui::End();
}

TEST(CardFrame, SpansTheColumnWithItsMarginAndHeading) {
  test::HeadlessUi ui;
  ui.settle([&] {
    in_column([&] {
      card_frame(ui.gui(), [&] {
        // The title and subtitle come first, then an 8-point gap, then the empty-state frame. The
        // checks below follow the vertical chain of these three.
        draw_section_header(ui.gui(), "Send to a phone", "Android Receive mode \xc2\xb7 enter the code shown on the phone.");
        add_space(8);
        draw_empty_state(ui.gui(), "No receiving phone yet", "On Android, open KestorWillow and enable Receive mode.");
      });
    });
  });
  const WidgetTrace& t = ui.trace();
  const TraceItem* title = t.find_text("Send to a phone");
  const TraceItem* subtitle = t.find_text("Android Receive mode \xc2\xb7 enter the code shown on the phone.");
  const TraceItem* empty_title = t.find_text("No receiving phone yet");
  const TraceItem* hint = t.find_text("On Android, open KestorWillow and enable Receive mode.");
  ASSERT_TRUE(title && subtitle && empty_title && hint);
  std::vector<const TraceItem*> frames;
  for (const auto& item : t.items) {
    if (item.kind == Kind::Frame) frames.push_back(&item);
  }
  ASSERT_EQ(frames.size(), 2u);  // the empty state closes first
  const TraceItem& empty = *frames[0];
  const TraceItem& card = *frames[1];
  EXPECT_EQ(card.color, WHITE);
  EXPECT_EQ(card.stroke, CARD_BORDER);
  EXPECT_FLOAT_EQ(card.rounding, 16.0f);
  EXPECT_FLOAT_EQ(card.min.x, 24.0f);
  EXPECT_FLOAT_EQ(card.max.x - card.min.x, 800.0f);
  // The same 18-point margin gives the title's offset on both axes and the space below the last
  // content, checked at the end.
  EXPECT_FLOAT_EQ(title->min.x - card.min.x, 18.0f);
  EXPECT_FLOAT_EQ(title->min.y - card.min.y, 18.0f);
  EXPECT_EQ(title->color, TEXT_DARK);
  EXPECT_FLOAT_EQ(title->size, 18.0f);
  EXPECT_EQ(subtitle->color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(subtitle->size, 12.0f);
  // The subtitle follows the title by the 3-point vertical item spacing.
  EXPECT_FLOAT_EQ(subtitle->min.y, title->max.y + 3.0f);
  // The empty state: the card's inner width (764), 8 + 3 below the heading.
  EXPECT_EQ(empty.color, SURFACE_SOFT);
  EXPECT_FALSE(empty.stroke);
  // 42 = 24 + 18 margin; 764 = 800 − 2 × 18.
  EXPECT_FLOAT_EQ(empty.min.x, 42.0f);
  EXPECT_FLOAT_EQ(empty.max.x - empty.min.x, 764.0f);
  EXPECT_FLOAT_EQ(empty.min.y, subtitle->max.y + 3.0f + 8.0f);
  EXPECT_FLOAT_EQ(empty_title->min.x - empty.min.x, 12.0f);
  EXPECT_EQ(empty_title->color, TEXT_DARK);
  EXPECT_EQ(hint->color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(hint->size, kSmallTextSize);
  // The card is as tall as its content plus the margin.
  EXPECT_FLOAT_EQ(card.max.y, empty.max.y + 18.0f);
}

TEST(CardButton, ClickedInTheFrameOfTheRelease) {
  test::HeadlessUi ui;
  int clicks = 0;
  bool last = false;
  const auto body = [&] {
    in_column([&] {
      Row row(34);
      // The size is computed first so the Row can place the button at its right edge before
      // card_button draws it with the same label and look.
      ImVec2 size = card_button_size(ui.gui(), "Copy pairing link", coloured_button(ACCENT, ImVec2(180, 34)));
      row.place_right(size);
      last = card_button(ui.gui(), "Copy pairing link", coloured_button(ACCENT, ImVec2(180, 34)));
      // True results are summed across every frame, so the extra frame after the release shows the
      // click is reported only once.
      clicks += last ? 1 : 0;
    });
  };
  ui.settle(body);
  const TraceItem* button = ui.trace().find(Kind::Button, "Copy pairing link");
  ASSERT_NE(button, nullptr);
  EXPECT_FLOAT_EQ(button->max.x, 824.0f);  // placed from the right edge
  EXPECT_FLOAT_EQ(button->max.x - button->min.x, 180.0f);
  EXPECT_FLOAT_EQ(button->max.y - button->min.y, 34.0f);
  EXPECT_EQ(button->color, ACCENT);
  EXPECT_EQ(button->text_color, WHITE);
  EXPECT_FLOAT_EQ(button->rounding, 9.0f);
  ui.click(test::centre(*button), body);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(last);  // the release frame
  // A further frame with the mouse released must not report the click again.
  ui.frame(body);
  EXPECT_EQ(clicks, 1);
}

// The fill that reaches the draw list stays the look's own at rest, under
// the mouse and while pressed: only the look's fill, label and outline
// colours are drawn opaque inside the button.
TEST(CardButton, FillUnchangedOnHoverAndPress) {
  enum class Mouse { Away, Over, Pressed };
  const ButtonLook looks[] = {plain_button(ImVec2(64, 26)), coloured_button(ACCENT, ImVec2(100, 30)),
                              coloured_button(SUCCESS_FG, ImVec2(78, 32))};
  for (const ButtonLook& look : looks) {
    // Each look and mouse state runs in a fresh headless UI, so no hover or press state carries
    // over between cases.
    for (Mouse mouse : {Mouse::Away, Mouse::Over, Mouse::Pressed}) {
      SCOPED_TRACE(testing::Message() << "fill " << int(look.fill.r) << "," << int(look.fill.g) << ","
                                      << int(look.fill.b) << " mouse " << int(mouse));
      test::HeadlessUi ui;
      const auto body = [&] {
        in_column([&] {
          Row row(40);
          row.place_left(card_button_size(ui.gui(), "Button", look));
          card_button(ui.gui(), "Button", look);
        });
      };
      ui.settle(body);
      const TraceItem* traced = ui.trace().find(Kind::Button, "Button");
      ASSERT_NE(traced, nullptr);
      // The rectangle is copied before more frames run, which keeps the measured rectangle fixed
      // whatever later frames do to the trace.
      const TraceItem button = *traced;
      // (600, 600) lies outside the 40-point row that starts at y 22, so Away means the mouse
      // hovers nothing.
      ui.set_mouse(mouse == Mouse::Away ? ImVec2(600, 600) : test::centre(button), false);
      // Two frames follow each mouse change, which leaves room for the widget to see the change
      // and then draw with it.
      ui.frame(body);
      ui.frame(body);
      if (mouse == Mouse::Pressed) {
        ui.set_mouse(test::centre(button), true);
        ui.frame(body);
        ui.frame(body);
      }
      // These are the opaque colours allowed inside the rectangle: the fill, the label colour, and
      // the outline when the look has one.
      std::set<ImU32> allowed = {packed(look.fill), packed(look.text)};
      if (look.stroke) allowed.insert(packed(*look.stroke));
      int fill_vertices = 0;
      for (const test::DrawnVertex& v : test::drawn_vertices()) {
        const bool inside = v.pos.x >= button.min.x && v.pos.x <= button.max.x && v.pos.y >= button.min.y &&
                            v.pos.y <= button.max.y;
        // Vertices that are not fully opaque, such as ImGui's anti-aliased fringe, are skipped;
        // only opaque ones must match an allowed colour.
        if (!inside || (v.col >> IM_COL32_A_SHIFT) != 255) continue;
        EXPECT_TRUE(allowed.count(v.col)) << std::hex << v.col;
        if (v.col == packed(look.fill)) ++fill_vertices;
      }
      // At least one vertex must carry the exact fill colour, so a button drawn without its fill
      // does not pass.
      EXPECT_GT(fill_vertices, 0);
    }
  }
}

TEST(ButtonLooks, PlainAndColoured) {
  ButtonLook plain = plain_button(ImVec2(78, 32));
  EXPECT_EQ(plain.fill, WHITE);
  EXPECT_EQ(plain.text, TEXT_DARK);
  EXPECT_EQ(plain.stroke, CARD_BORDER);
  EXPECT_FLOAT_EQ(plain.rounding, 9.0f);
  // A coloured look has white text and no outline, whatever fill it is given.
  ButtonLook accept = coloured_button(SUCCESS_FG, ImVec2(78, 32));
  EXPECT_EQ(accept.text, WHITE);
  EXPECT_FALSE(accept.stroke);
}

// The look's own colour wins over strong; strong alone turns the default dark text to black.
TEST(TextColour, StrongOnlyWithoutAnOwnColour) {
  EXPECT_EQ(text_color(TextStyle{}), TEXT_DARK);
  TextStyle strong;
  strong.strong = true;
  EXPECT_EQ(text_color(strong), BLACK);
  strong.color = SUCCESS_FG;
  EXPECT_EQ(text_color(strong), SUCCESS_FG);
}

TEST(Visuals, TheSixColoursButtonGreyAndSpacing) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiStyle style;
  install_visuals(style);
  const auto is = [](ImVec4 v, Rgb c) {
    return std::lround(v.x * 255) == c.r && std::lround(v.y * 255) == c.g && std::lround(v.z * 255) == c.b &&
           v.w == 1.0f;
  };
  EXPECT_TRUE(is(style.Colors[ImGuiCol_Text], TEXT_DARK));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_TextSelectedBg], ACCENT));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_FrameBg], CONTROL_BG));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_FrameBgHovered], CONTROL_HOVER_BG));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_FrameBgActive], ACCENT));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_Button], Rgb{230, 230, 230}));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_ButtonHovered], Rgb{220, 220, 220}));
  EXPECT_TRUE(is(style.Colors[ImGuiCol_ButtonActive], Rgb{165, 165, 165}));
  EXPECT_FLOAT_EQ(style.ItemSpacing.x, 8.0f);
  EXPECT_FLOAT_EQ(style.ItemSpacing.y, 3.0f);
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace kw
