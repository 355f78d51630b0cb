/*
 * Checks text_color's choice: TEXT_DARK by default, BLACK when strong, and a style's own colour
 * ahead of strong.
 */
#include "app/widgets/labels.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(TextColour, StrongOnlyWithoutAnOwnColour) {
  EXPECT_EQ(text_color(TextStyle{}), TEXT_DARK);
  TextStyle strong;
  strong.strong = true;
  EXPECT_EQ(text_color(strong), BLACK);
  strong.color = SUCCESS_FG;
  EXPECT_EQ(text_color(strong), SUCCESS_FG);
}

}  // namespace
}  // namespace kw
