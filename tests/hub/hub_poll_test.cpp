#include "hub/hub_poll.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "common/spawn_thread.h"
#include "hub/http_client.h"
#include "support/loopback_http_server.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::LoopbackHttpServer;
using test::Reply;

struct PollWatch {
  std::mutex mutex;
  std::vector<Clock::time_point> repaints;
  std::vector<bool> had_pairing;
  std::vector<Clock::time_point> pairing_reads;
  std::vector<SharedCell<HubSnapshot>::Shared> values;  // the cell's value at each repaint, if new
  std::uint64_t version = 0;
};

// The poll stores each snapshot whole, then asks for a repaint with the cell's
// lock released (the callback reads the cell: a held lock would deadlock),
// then waits 2 s before the next fetch.
TEST(HubPollLoop, StoresEachPollThenRepaintsThenWaitsTwoSeconds) {
  auto server = std::make_shared<LoopbackHttpServer>();
  auto watch = std::make_shared<PollWatch>();
  server->on("/api/pairing", [watch](const test::RecordedRequest&) {
    std::lock_guard<std::mutex> lock(watch->mutex);
    watch->pairing_reads.push_back(Clock::now());
    return Reply::json(200, R"(["Desk","linux","1","u"])");
  });
  server->otherwise(Reply::json(200, "[]"));
  auto cell = make_shared_cell(HubSnapshot{});
  RepaintHandle repaint([watch, cell](std::chrono::milliseconds within) {
    bool has = cell->read([](const HubSnapshot& s) { return s.pairing.has_value(); });
    std::lock_guard<std::mutex> lock(watch->mutex);
    SharedCell<HubSnapshot>::Shared value;
    const std::uint64_t before = watch->version;
    cell->refresh(value, watch->version);
    watch->values.push_back(watch->version != before ? value : nullptr);
    watch->repaints.push_back(Clock::now());
    watch->had_pairing.push_back(has && within == 0ms);
  });
  spawn_detached([url = server->base_url(), cell, repaint] { hub_poll_loop(url, cell, repaint); });

  ASSERT_TRUE(server->wait_for_requests(13, 8s));
  auto reqs = server->requests();
  EXPECT_EQ(reqs[0].path, "/api/pairing");
  EXPECT_EQ(reqs[6].path, "/api/pairing");
  EXPECT_EQ(reqs[12].path, "/api/pairing");
  std::lock_guard<std::mutex> lock(watch->mutex);
  ASSERT_GE(watch->repaints.size(), 2u);
  EXPECT_EQ(watch->had_pairing[0], true);
  auto gap = watch->repaints[1] - watch->repaints[0];
  EXPECT_GE(gap, 1950ms);
  // The next fetch starts 2 s after the repaint request, not later.
  ASSERT_GE(watch->pairing_reads.size(), 2u);
  auto pause = watch->pairing_reads[1] - watch->repaints[0];
  EXPECT_GE(pause, 1950ms);
  EXPECT_LT(pause, 2600ms);
  EXPECT_EQ(cell->copy().pairing->pairUrl, "u");
  // Every poll stores a new value; an unchanged hub's is the same snapshot,
  // not a copy of it.
  ASSERT_NE(watch->values[0], nullptr);
  EXPECT_EQ(watch->values[1], watch->values[0]);
}

// A hub that accepts and never answers holds the poll thread only: the cell
// keeps its value and other requests still go through.
TEST(HubPollLoop, AHubThatNeverAnswersStallsOnlyThePoll) {
  auto server = std::make_shared<LoopbackHttpServer>();
  server->on("/api/pairing", Reply::never_answer());
  server->on("/other", Reply::status(200, "fine"));
  HubSnapshot initial;
  initial.notifications = {NotificationView{"keep", "", ""}};
  auto cell = make_shared_cell(initial);
  auto repaints = std::make_shared<std::atomic<int>>(0);
  RepaintHandle repaint([repaints](std::chrono::milliseconds) { ++*repaints; });
  spawn_detached([url = server->base_url(), cell, repaint] { hub_poll_loop(url, cell, repaint); });

  ASSERT_TRUE(server->wait_for_connections(1, 5s));
  HttpRequest other;
  other.url = server->url("/other");
  auto outcome = http_send(other);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.response->body, "fine");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(cell->copy(), initial);
  EXPECT_EQ(*repaints, 0);
}

}  // namespace
}  // namespace kw
