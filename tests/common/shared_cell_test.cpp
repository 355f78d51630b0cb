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
