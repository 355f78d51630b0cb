#include "app/platform/fonts/glyph_slots.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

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
  // The shelf now holds four 8-pixel cells, and the rest of its band four more.
  for (GlyphSlots::Key k = 11; k < 18; ++k) EXPECT_TRUE(slots.allocate(k, 5, 5, 3, evicted)) << k;
  EXPECT_EQ(evicted.size(), 2u);
  // Every 8-pixel cell is on screen: the other shelf is cut anew.
  evicted.clear();
  EXPECT_TRUE(slots.allocate(18, 5, 5, 3, evicted));
  EXPECT_EQ(std::set<GlyphSlots::Key>(evicted.begin(), evicted.end()), (std::set<GlyphSlots::Key>{2, 3}));
}

TEST(GlyphSlots, GlyphLargerThanTheRegionFindsNoCell) {
  GlyphSlots slots(0, 0, 64, 16);
  std::vector<GlyphSlots::Key> evicted;
  EXPECT_FALSE(slots.allocate(1, 20, 16, 1, evicted));
  EXPECT_FALSE(slots.allocate(2, 70, 4, 1, evicted));
  EXPECT_TRUE(slots.allocate(3, 14, 14, 1, evicted));
}

// The region filled with the smallest cells, then glyphs of every size: each
// finds a cell once the small ones are no longer drawn, whatever their
// shelves were cut for, and only as many small ones go as make room.
TEST(GlyphSlots, SmallCellsNoLongerDrawnMakeRoomForAnySize) {
  struct Case {
    int glyph;          // width and height of the new glyphs
    int count;          // how many, one after another
    std::size_t evicted;  // small cells taken back for them
  } cases[] = {
      {3, 10, 0},      // cells of the small glyphs' own side: oldest first
      {7, 4, 64},      // side 8: two shelves of 4-pixel cells joined
      {15, 4, 128},    // side 16: four joined
      {43, 2, 352},    // side 44: eleven shelves joined
      {127, 1, 1024},  // the whole region
  };
  for (const Case& c : cases) {
    GlyphSlots slots(0, 0, 128, 128);
    std::vector<GlyphSlots::Key> evicted;
    for (GlyphSlots::Key k = 0; k < 1024; ++k) ASSERT_TRUE(slots.allocate(k, 3, 3, 1, evicted)) << k;
    ASSERT_FALSE(slots.allocate(5000, 3, 3, 1, evicted)) << "full, and all of it on screen";
    ASSERT_TRUE(evicted.empty());
    std::set<GlyphSlots::Key> gone;
    for (int i = 0; i < c.count; ++i) {
      std::optional<GlyphSlots::Place> place = slots.allocate(10000 + i, c.glyph, c.glyph, 2, evicted);
      ASSERT_TRUE(place) << c.glyph << " #" << i;
      EXPECT_EQ(place->side, GlyphSlots::cell_side(c.glyph, c.glyph));
    }
    gone.insert(evicted.begin(), evicted.end());
    EXPECT_EQ(gone.size(), evicted.size());
    if (c.glyph == 3) {
      EXPECT_EQ(evicted.size(), 10u);
    } else {
      EXPECT_EQ(evicted.size(), c.evicted) << c.glyph;
    }
    EXPECT_EQ(slots.size(), 1024 - evicted.size() + c.count);
  }
}

// Cells given up (not taken back) empty their shelves, which join the empty
// space beside them: a taller glyph takes it without evicting anything.
TEST(GlyphSlots, ReleasedShelvesJoinForATallerGlyph) {
  GlyphSlots slots(0, 0, 64, 64);  // sixteen shelves of 4-pixel cells
  std::vector<GlyphSlots::Key> evicted;
  for (GlyphSlots::Key k = 0; k < 256; ++k) ASSERT_TRUE(slots.allocate(k, 3, 3, 1, evicted));
  // Shelves 4 to 7 (keys 64 to 127) given up; the rest stays on screen.
  for (GlyphSlots::Key k = 64; k < 128; ++k) slots.release(k);
  for (GlyphSlots::Key k = 0; k < 256; ++k) slots.touch(k, 2);
  std::optional<GlyphSlots::Place> place = slots.allocate(1000, 15, 15, 2, evicted);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->y, 16);
  EXPECT_TRUE(evicted.empty());
  // The rest of that shelf takes three more; then nothing is free, and the
  // next one waits, holding nothing back.
  for (GlyphSlots::Key k = 1001; k < 1004; ++k) EXPECT_TRUE(slots.allocate(k, 15, 15, 2, evicted)) << k;
  EXPECT_FALSE(slots.allocate(1004, 15, 15, 2, evicted));
  EXPECT_TRUE(evicted.empty());
  EXPECT_EQ(slots.size(), 192u + 4u);
}

// A region whose on-screen cells are scattered so that no run of shelves is
// free says so: placed afresh they would leave room.
TEST(GlyphSlots, ScatteredCellsOnScreenAskToStartOver) {
  GlyphSlots slots(0, 0, 64, 64);
  std::vector<GlyphSlots::Key> evicted;
  for (GlyphSlots::Key k = 0; k < 256; ++k) ASSERT_TRUE(slots.allocate(k, 3, 3, 1, evicted));
  for (GlyphSlots::Key k = 0; k < 256; k += 16) slots.touch(k, 2);  // one cell of each shelf
  EXPECT_FALSE(slots.allocate(1000, 15, 15, 2, evicted));
  EXPECT_TRUE(slots.worth_starting_over(16, 2));
  // Half the region on screen: starting over would not leave room to spare.
  for (GlyphSlots::Key k = 0; k < 128; ++k) slots.touch(k, 2);
  EXPECT_FALSE(slots.worth_starting_over(16, 2));
  EXPECT_TRUE(slots.worth_starting_over(16, 3));
}

// Starting over pays while the cells on screen and the new one take at most
// half of the region's area: one 4-pixel cell more or less on either side of
// that line turns the answer, in regions of two shapes.
TEST(GlyphSlots, StartingOverPaysUpToHalfTheRegion) {
  struct Case {
    int width, height;
    int on_screen;  // 4-pixel cells (16 pixels each) drawn in the frame
    bool worth;
  } cases[] = {
      // 64 x 64: 2048 pixels are half; a 16-pixel cell takes 256 of them.
      {64, 64, 112, true},
      {64, 64, 113, false},
      {64, 64, 0, true},
      // 96 x 32: 1536 pixels are half.
      {96, 32, 80, true},
      {96, 32, 81, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " with " +
                             std::to_string(c.on_screen) + " on screen";
    GlyphSlots slots(0, 0, c.width, c.height);
    std::vector<GlyphSlots::Key> evicted;
    const GlyphSlots::Key cells = static_cast<GlyphSlots::Key>(c.width / 4 * (c.height / 4));
    for (GlyphSlots::Key k = 0; k < cells; ++k) ASSERT_TRUE(slots.allocate(k, 3, 3, 1, evicted)) << what;
    for (int i = 0; i < c.on_screen; ++i) slots.touch(static_cast<GlyphSlots::Key>(i), 2);
    EXPECT_EQ(slots.worth_starting_over(16, 2), c.worth) << what;
    // Cells of earlier frames count for nothing.
    EXPECT_TRUE(slots.worth_starting_over(16, 3)) << what;
  }
}

// Any history of mixed sizes: cells never overlap or leave the region, and
// in a frame that draws nothing from the region a glyph of any size that
// fits it finds a cell.
TEST(GlyphSlots, NoHistoryWedgesTheRegion) {
  std::mt19937 random(19);
  GlyphSlots slots(10, 20, 200, 150);
  std::map<GlyphSlots::Key, GlyphSlots::Place> live;
  std::vector<GlyphSlots::Key> evicted;
  GlyphSlots::Key next = 0;
  for (std::uint64_t frame = 1; frame < 400; ++frame) {
    // Some of what is there drawn again.
    for (auto& [key, place] : live) {
      if (random() % 3 == 0) slots.touch(key, frame);
    }
    for (int i = 0; i < 20; ++i) {
      int size = std::uniform_int_distribution<int>(1, random() % 8 == 0 ? 60 : 16)(random);
      evicted.clear();
      std::optional<GlyphSlots::Place> place = slots.allocate(next, size, size, frame, evicted);
      for (GlyphSlots::Key k : evicted) ASSERT_EQ(live.erase(k), 1u);
      if (place) live[next] = *place;
      ++next;
      if (random() % 10 == 0 && !live.empty()) {
        slots.release(live.begin()->first);
        live.erase(live.begin());
      }
    }
    ASSERT_EQ(slots.size(), live.size());
    for (auto a = live.begin(); a != live.end(); ++a) {
      const GlyphSlots::Place& p = a->second;
      ASSERT_GE(p.x, 10);
      ASSERT_GE(p.y, 20);
      ASSERT_LE(p.x + p.side, 210);
      ASSERT_LE(p.y + p.side, 170);
      for (auto b = std::next(a); b != live.end(); ++b) {
        const GlyphSlots::Place& q = b->second;
        const bool apart = p.x + p.side <= q.x || q.x + q.side <= p.x || p.y + p.side <= q.y || q.y + q.side <= p.y;
        ASSERT_TRUE(apart) << "frame " << frame;
      }
    }
    if (frame % 50 == 0) {
      // The next frame draws nothing from the region yet.
      const int size = std::uniform_int_distribution<int>(20, 147)(random);
      evicted.clear();
      ASSERT_TRUE(slots.allocate(next, size, size, frame + 1, evicted)) << "frame " << frame << ", " << size;
      for (GlyphSlots::Key k : evicted) live.erase(k);
      slots.release(next++);
    }
  }
}

}  // namespace
}  // namespace kw
