/*
 * Builds one card holding a section header, 8 points of space and an empty state inside a bare
 * column. It then reads the widget trace to check both frames' fills, border and rounding, and
 * where each text sits and in what colour and size.
 */
#include "app/widgets/card_chrome.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"
#include "support/bare_column.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

using Kind = TraceItem::Kind;

TEST(CardFrame, SpansTheColumnWithItsMarginAndHeading) {
  test::HeadlessUi ui;
  ui.settle([&] {
    test::in_column([&] {
      card_frame(ui.gui(), [&] {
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
  // Frames are traced as they close, so the nested empty state comes before the card that encloses
  // it.
  ASSERT_EQ(frames.size(), 2u);  // the empty state closes first
  const TraceItem& empty = *frames[0];
  const TraceItem& card = *frames[1];
  EXPECT_EQ(card.color, WHITE);
  EXPECT_EQ(card.stroke, CARD_BORDER);
  EXPECT_FLOAT_EQ(card.rounding, 16.0f);
  EXPECT_FLOAT_EQ(card.min.x, 24.0f);
  EXPECT_FLOAT_EQ(card.max.x - card.min.x, 800.0f);
  // The card's 18-point inner margin, left and top, also yields the numbers below: 800 - 2 × 18 =
  // 764 of inner width, starting at 24 + 18 = 42.
  EXPECT_FLOAT_EQ(title->min.x - card.min.x, 18.0f);
  EXPECT_FLOAT_EQ(title->min.y - card.min.y, 18.0f);
  EXPECT_EQ(title->color, TEXT_DARK);
  EXPECT_FLOAT_EQ(title->size, 18.0f);
  EXPECT_EQ(subtitle->color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(subtitle->size, 12.0f);
  EXPECT_FLOAT_EQ(subtitle->min.y, title->max.y + 3.0f);
  // The empty state: the card's inner width (764), 8 + 3 below the heading.
  EXPECT_EQ(empty.color, SURFACE_SOFT);
  EXPECT_FALSE(empty.stroke);
  EXPECT_FLOAT_EQ(empty.min.x, 42.0f);
  EXPECT_FLOAT_EQ(empty.max.x - empty.min.x, 764.0f);
  // The 8 is the add_space(8) between the heading and the empty state.
  EXPECT_FLOAT_EQ(empty.min.y, subtitle->max.y + 3.0f + 8.0f);
  // The empty state pads its own contents by 12, less than the card's 18.
  EXPECT_FLOAT_EQ(empty_title->min.x - empty.min.x, 12.0f);
  EXPECT_EQ(empty_title->color, TEXT_DARK);
  EXPECT_EQ(hint->color, TEXT_MUTED);
  EXPECT_FLOAT_EQ(hint->size, kSmallTextSize);
  // The card is as tall as its content plus the margin.
  EXPECT_FLOAT_EQ(card.max.y, empty.max.y + 18.0f);
}

}  // namespace
}  // namespace kw
