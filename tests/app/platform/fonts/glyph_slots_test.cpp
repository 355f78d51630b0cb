#include "app/platform/fonts/glyph_slots.h"

#include <gtest/gtest.h>

#include <set>

namespace kw {
namespace {

TEST(GlyphSlots, CellSidesStepByFourWithOnePixelClear) {
  struct Case {
    int w, h, side;
  } cases[] = {{0, 0, 4}, {3, 2, 4}, {4, 1, 8}, {12, 13, 16}, {15, 15, 16}, {16, 10, 20}, {30, 41, 44}};
  for (const Case& c : cases) EXPECT_EQ(GlyphSlots::cell_side(c.w, c.h), c.side) << c.w << "x" << c.h;
}

// 64 x 32 holds two shelves of four 16-pixel cells.
TEST(GlyphSlots, FillsWithoutOverlapThenTakesBackTheLeastRecentlyDrawn) {
  GlyphSlots slots(100, 200, 64, 32);
  std::vector<GlyphSlots::Key> evicted;
  std::set<std::pair<int, int>> corners;
  for (GlyphSlots::Key k = 0; k < 8; ++k) {
    auto place = slots.allocate(k, 12, 12, 1, evicted);
    ASSERT_TRUE(place) << k;
    EXPECT_EQ(place->side, 16);
    EXPECT_GE(place->x, 100);
    EXPECT_LE(place->x + 16, 164);
    EXPECT_GE(place->y, 200);
    EXPECT_LE(place->y + 16, 232);
    EXPECT_TRUE(corners.insert({place->x, place->y}).second) << k;
  }
  EXPECT_TRUE(evicted.empty());
  // Frame 3 draws all but keys 5 (not since frame 1) and 3 (last in frame 2).
  for (GlyphSlots::Key k = 0; k < 8; ++k) {
    if (k != 5) EXPECT_TRUE(slots.touch(k, k == 3 ? 2 : 3));
  }
  auto place = slots.allocate(100, 10, 14, 4, evicted);
  ASSERT_TRUE(place);
  ASSERT_EQ(evicted, std::vector<GlyphSlots::Key>{5});
  EXPECT_FALSE(slots.contains(5));
  EXPECT_TRUE(slots.contains(100));
  evicted.clear();
  slots.allocate(101, 10, 14, 4, evicted);
  EXPECT_EQ(evicted, std::vector<GlyphSlots::Key>{3});  // the next oldest
  EXPECT_EQ(slots.size(), 8u);
}

TEST(GlyphSlots, NothingDrawnInTheCurrentFrameIsTakenBack) {
  GlyphSlots slots(0, 0, 32, 16);
  std::vector<GlyphSlots::Key> evicted;
  ASSERT_TRUE(slots.allocate(1, 12, 12, 7, evicted));
  ASSERT_TRUE(slots.allocate(2, 12, 12, 6, evicted));
  slots.touch(2, 7);
  EXPECT_FALSE(slots.allocate(3, 12, 12, 7, evicted));
  EXPECT_TRUE(evicted.empty());
  EXPECT_TRUE(slots.contains(1) && slots.contains(2));
  // One frame later both may go.
  EXPECT_TRUE(slots.allocate(3, 12, 12, 8, evicted));
  EXPECT_EQ(evicted.size(), 1u);
}

TEST(GlyphSlots, AnotherSideTakesOverTheLeastRecentlyDrawnShelf) {
  GlyphSlots slots(0, 0, 32, 32);  // two shelves of 16
  std::vector<GlyphSlots::Key> evicted;
  for (GlyphSlots::Key k = 0; k < 4; ++k) ASSERT_TRUE(slots.allocate(k, 12, 12, k < 2 ? 1 : 2, evicted));
  // Keys 0 and 1 share the shelf drawn longest ago.
  auto place = slots.allocate(10, 5, 5, 3, evicted);  // side 8
  ASSERT_TRUE(place);
  EXPECT_EQ(place->side, 8);
  EXPECT_EQ(std::set<GlyphSlots::Key>(evicted.begin(), evicted.end()), (std::set<GlyphSlots::Key>{0, 1}));
  // The shelf now holds four 8-pixel cells.
  for (GlyphSlots::Key k = 11; k < 14; ++k) EXPECT_TRUE(slots.allocate(k, 5, 5, 3, evicted)) << k;
  // Every 8-pixel cell is on screen: the other shelf is cut anew.
  evicted.clear();
  EXPECT_TRUE(slots.allocate(14, 5, 5, 3, evicted));
  EXPECT_EQ(std::set<GlyphSlots::Key>(evicted.begin(), evicted.end()), (std::set<GlyphSlots::Key>{2, 3}));
}

TEST(GlyphSlots, GlyphLargerThanTheRegionFindsNoCell) {
  GlyphSlots slots(0, 0, 64, 16);
  std::vector<GlyphSlots::Key> evicted;
  EXPECT_FALSE(slots.allocate(1, 20, 16, 1, evicted));
  EXPECT_FALSE(slots.allocate(2, 70, 4, 1, evicted));
  EXPECT_TRUE(slots.allocate(3, 14, 14, 1, evicted));
}

}  // namespace
}  // namespace kw
