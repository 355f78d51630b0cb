/*
 * Checks the heading row that draws a title, a subtitle and a set of buttons beside them. A
 * headless UI settles the frame inside a host card, and the widget trace gives each drawn item's
 * rectangle. The test compares those rectangles with the row's layout and then clicks each button
 * to see which index draw_section_header_row reports.
 */
#include <gtest/gtest.h>

#include "app/widgets/buttons.h"
#include "app/widgets/card_chrome.h"
#include "support/card_host.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

using Kind = TraceItem::Kind;

// A heading with buttons beside it, as the cards with buttons by their heading draw it.
TEST(RowButtons, FirstButtonAtTheRightEdgeAllCentredOnTheHeading) {
  test::HeadlessUi ui;
  // The second look leaves its width at 0, so the test never fixes that width and reads it back
  // from the trace instead.
  const RowButton buttons[] = {{"Clear", plain_button(ImVec2(70.0f, 30.0f))},
                               {"Send current", coloured_button(ACCENT, ImVec2(0.0f, 36.0f))}};
  std::optional<std::size_t> clicked;
  auto body = [&] {
    test::host_card([&] {
      std::optional<std::size_t> c = draw_section_header_row(ui.gui(), "Title", "Subtitle", buttons);
      // The value is kept only when it is non-empty, so a frame without a click does not erase the
      // index seen earlier; that is why it is reset by hand before the second click.
      if (c) clicked = c;
    });
  };
  ui.settle(body);
  const TraceItem* clear = ui.trace().find(Kind::Button, "Clear");
  const TraceItem* send = ui.trace().find(Kind::Button, "Send current");
  const TraceItem* title = ui.trace().find_text("Title");
  const TraceItem* subtitle = ui.trace().find_text("Subtitle");
  ASSERT_TRUE(clear && send && title && subtitle);
  EXPECT_FLOAT_EQ(clear->max.x, test::kHostLeft + kColumnWidth);
  // Buttons run leftward in array order with an 8-point gap. Clear's 70 points end at the right
  // edge, so Send ends 78 points left of that edge.
  EXPECT_FLOAT_EQ(send->max.x, clear->min.x - 8.0f);
  EXPECT_FLOAT_EQ(clear->max.x - clear->min.x, 70.0f);
  EXPECT_FLOAT_EQ(clear->max.y - clear->min.y, 30.0f);
  EXPECT_FLOAT_EQ(send->max.y - send->min.y, 36.0f);
  EXPECT_FLOAT_EQ(title->min.x, test::kHostLeft);
  float heading_middle = (title->min.y + subtitle->max.y) / 2;
  // Buttons of different heights (30 and 36) both sit on the heading's vertical middle, within a
  // point.
  EXPECT_NEAR((clear->min.y + clear->max.y) / 2, heading_middle, 1.0f);
  EXPECT_NEAR((send->min.y + send->max.y) / 2, heading_middle, 1.0f);
  // The width is each button's width plus one 8-point gap per neighbouring pair, and the height is
  // the tallest button's, 36.
  EXPECT_FLOAT_EQ(row_buttons_width(ui.gui(), buttons), 70.0f + 8.0f + (send->max.x - send->min.x));
  EXPECT_FLOAT_EQ(row_buttons_height(ui.gui(), buttons), 36.0f);

  EXPECT_FALSE(clicked);
  ui.click(test::centre(*send), body);
  // The reported value is the button's index in the array, so Send gives 1 and Clear gives 0.
  EXPECT_EQ(clicked, 1u);
  clicked.reset();
  ui.click(test::centre(*clear), body);
  EXPECT_EQ(clicked, 0u);
}

}  // namespace
}  // namespace kw
