#include "common/shared_cell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/repaint.h"
#include "common/spawn_thread.h"

namespace kw {
namespace {

struct Pair {
  std::string a;
  std::string b;
};

// A reader racing one writer must only ever see values the writer stored whole.
TEST(SharedCell, ReaderNeverSeesAHalfWrittenValue) {
  auto cell = make_shared_cell(Pair{"0", "0"});
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= 20000; ++i) cell->replace(Pair{std::to_string(i), std::to_string(i)});
    done = true;
  });
  int checked = 0;
  do {
    Pair p = cell->copy();
    ASSERT_EQ(p.a, p.b);
    ++checked;
  } while (!done);
  writer.join();
  EXPECT_EQ(cell->read([](const Pair& p) { return p.a; }), "20000");
  EXPECT_GT(checked, 0);
}

// A reader that keeps its value gets every new value once, the first call
// included, and takes no new share of an unchanged one.
TEST(SharedCell, RefreshSharesOnlyWhatIsNew) {
  auto cell = make_shared_cell(Pair{"first", "1"});
  SharedCell<Pair>::Shared mine;
  std::uint64_t version = 0;
  cell->refresh(mine, version);
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->a, "first");
  const Pair* first = mine.get();
  cell->refresh(mine, version);
  EXPECT_EQ(mine.get(), first);
  cell->replace(Pair{"second", "2"});
  cell->refresh(mine, version);
  EXPECT_EQ(mine->a, "second");
  EXPECT_NE(mine.get(), first);
}

// A writer that hands in the value the cell holds still makes a new value:
// the reader hears of it and gets the very same object, not a copy.
TEST(SharedCell, TheSameSharedValueAgainCountsAsNew) {
  auto shared = std::make_shared<const Pair>(Pair{"kept", "1"});
  auto cell = make_shared_cell(Pair{"0", "0"});
  cell->replace_shared(shared);
  SharedCell<Pair>::Shared mine;
  std::uint64_t version = 0;
  cell->refresh(mine, version);
  EXPECT_EQ(mine.get(), shared.get());
  const std::uint64_t seen = version;
  cell->replace_shared(shared);
  cell->refresh(mine, version);
  EXPECT_GT(version, seen);
  EXPECT_EQ(mine.get(), shared.get());
  EXPECT_EQ(cell->copy().a, "kept");
}

// Refreshing against one writer only ever shows whole values, and the last.
TEST(SharedCell, RefreshNeverSeesAHalfWrittenValue) {
  auto cell = make_shared_cell(Pair{"0", "0"});
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= 20000; ++i) cell->replace(Pair{std::to_string(i), std::to_string(i)});
    done = true;
  });
  SharedCell<Pair>::Shared mine;
  std::uint64_t version = 0;
  do {
    cell->refresh(mine, version);
    ASSERT_EQ(mine->a, mine->b);
  } while (!done);
  writer.join();
  cell->refresh(mine, version);
  EXPECT_EQ(mine->a, "20000");
}

TEST(SpawnDetached, RunsTheBodyOnAnotherThread) {
  std::atomic<bool> ran{false};
  std::atomic<bool> other{false};
  auto main_id = std::this_thread::get_id();
  spawn_detached([&] {
    other = std::this_thread::get_id() != main_id;
    ran = true;
  });
  for (int i = 0; i < 500 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(other);
}

TEST(RepaintHandle, EmptyHandleIsHarmlessAndRealOnePassesTheDelay) {
  RepaintHandle none;
  none.request_repaint();
  std::vector<long long> seen;
  RepaintHandle h([&](std::chrono::milliseconds d) { seen.push_back(d.count()); });
  h.request_repaint();
  h.request_repaint_within(std::chrono::seconds(5));
  EXPECT_EQ(seen, (std::vector<long long>{0, 5000}));
}

}  // namespace
}  // namespace kw
