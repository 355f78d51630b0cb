/*
 * Drives card buttons in a headless UI and checks them through the widget trace and the drawn
 * vertices. A click counts once, in the frame where the mouse is released. The fill in the draw
 * list stays the look's own at rest, hovered and pressed. The plain and coloured looks carry fixed
 * colours, border and rounding. Each test settles the body first, then finds the button by kind
 * and label to aim at its centre.
 */
#include "app/widgets/buttons.h"

#include <gtest/gtest.h>

#include <set>

#include "app/widgets/layout_scopes.h"
#include "support/bare_column.h"
#include "support/drawn_vertices.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

using Kind = TraceItem::Kind;

TEST(CardButton, ClickedInTheFrameOfTheRelease) {
  test::HeadlessUi ui;
  int clicks = 0;
  bool last = false;
  const auto body = [&] {
    test::in_column([&] {
      Row row(34);
      // Sized with the same label and look as the card_button call below, so the row reserves
      // exactly the space the button takes.
      ImVec2 size = card_button_size(ui.gui(), "Copy pairing link", coloured_button(ACCENT, ImVec2(180, 34)));
      row.place_right(size);
      last = card_button(ui.gui(), "Copy pairing link", coloured_button(ACCENT, ImVec2(180, 34)));
      clicks += last ? 1 : 0;
    });
  };
  ui.settle(body);
  const TraceItem* button = ui.trace().find(Kind::Button, "Copy pairing link");
  ASSERT_NE(button, nullptr);
  // 824 is the column's right edge, 24 + 800, the same span the card frame test measures for a
  // card.
  EXPECT_FLOAT_EQ(button->max.x, 824.0f);  // placed from the right edge
  EXPECT_FLOAT_EQ(button->max.x - button->min.x, 180.0f);
  EXPECT_FLOAT_EQ(button->max.y - button->min.y, 34.0f);
  EXPECT_EQ(button->color, ACCENT);
  EXPECT_EQ(button->text_color, WHITE);
  EXPECT_FLOAT_EQ(button->rounding, 9.0f);
  ui.click(test::centre(*button), body);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(last);  // the release frame
  // A further frame after the release reports no click, so the count stays at one.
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
    for (Mouse mouse : {Mouse::Away, Mouse::Over, Mouse::Pressed}) {
      SCOPED_TRACE(testing::Message() << "fill " << int(look.fill.r) << "," << int(look.fill.g) << ","
                                      << int(look.fill.b) << " mouse " << int(mouse));
      test::HeadlessUi ui;
      const auto body = [&] {
        test::in_column([&] {
          Row row(40);
          row.place_left(card_button_size(ui.gui(), "Button", look));
          card_button(ui.gui(), "Button", look);
        });
      };
      ui.settle(body);
      const TraceItem* traced = ui.trace().find(Kind::Button, "Button");
      ASSERT_NE(traced, nullptr);
      const TraceItem button = *traced;
      // Away is (600, 600), off the button; Over and Pressed aim at its centre, and two frames
      // give the hover a frame in which it is drawn.
      ui.set_mouse(mouse == Mouse::Away ? ImVec2(600, 600) : test::centre(button), false);
      ui.frame(body);
      ui.frame(body);
      if (mouse == Mouse::Pressed) {
        ui.set_mouse(test::centre(button), true);
        ui.frame(body);
        ui.frame(body);
      }
      std::set<ImU32> allowed = {packed(look.fill), packed(look.text)};
      if (look.stroke) allowed.insert(packed(*look.stroke));
      int fill_vertices = 0;
      for (const test::DrawnVertex& v : test::drawn_vertices()) {
        const bool inside = v.pos.x >= button.min.x && v.pos.x <= button.max.x && v.pos.y >= button.min.y &&
                            v.pos.y <= button.max.y;
        // Only opaque vertices count, so translucent ones inside the rectangle, such as
        // anti-aliased edges, are not checked against the allowed colours.
        if (!inside || (v.col >> IM_COL32_A_SHIFT) != 255) continue;
        EXPECT_TRUE(allowed.count(v.col)) << std::hex << v.col;
        if (v.col == packed(look.fill)) ++fill_vertices;
      }
      // At least one fill vertex, so a button that drew nothing cannot pass the loop above.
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
  // Unlike the plain look with its CARD_BORDER stroke, the coloured look has no stroke at all.
  ButtonLook accept = coloured_button(SUCCESS_FG, ImVec2(78, 32));
  EXPECT_EQ(accept.text, WHITE);
  EXPECT_FALSE(accept.stroke);
}

}  // namespace
}  // namespace kw
