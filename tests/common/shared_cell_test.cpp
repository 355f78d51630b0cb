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

// A reader that keeps its copy gets every new value once, the first call
// included, and never copies an unchanged one (a changed `into` stays as
// the reader left it until the cell is replaced).
TEST(SharedCell, RefreshCopiesOnlyWhatIsNew) {
  auto cell = make_shared_cell(Pair{"first", "1"});
  Pair mine;
  std::uint64_t version = 0;
  cell->refresh(mine, version);
  EXPECT_EQ(mine.a, "first");
  mine.a = "mine";
  cell->refresh(mine, version);
  EXPECT_EQ(mine.a, "mine");
  cell->replace(Pair{"second", "2"});
  cell->refresh(mine, version);
  EXPECT_EQ(mine.a, "second");
  cell->replace(Pair{"second", "2"});  // the same value again: still a new one
  mine.b = "mine";
  cell->refresh(mine, version);
  EXPECT_EQ(mine.b, "2");
}

// Refreshing against one writer only ever shows whole values, and the last.
TEST(SharedCell, RefreshNeverSeesAHalfWrittenValue) {
  auto cell = make_shared_cell(Pair{"0", "0"});
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= 20000; ++i) cell->replace(Pair{std::to_string(i), std::to_string(i)});
    done = true;
  });
  Pair mine;
  std::uint64_t version = 0;
  do {
    cell->refresh(mine, version);
    ASSERT_EQ(mine.a, mine.b);
  } while (!done);
  writer.join();
  cell->refresh(mine, version);
  EXPECT_EQ(mine.a, "20000");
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
