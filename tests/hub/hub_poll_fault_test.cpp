// The hub poll against a hub that misbehaves in every way we know of: the
// cell always holds a complete snapshot, the poll carries on once the hub
// behaves again (a hub that never answers keeps it waiting, by design), and
// memory stays flat over hundreds of faulty polls.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/spawn_thread.h"
#include "hub/hub_fetch.h"
#include "hub/hub_poll.h"
#include "support/cell_watcher.h"
#include "support/hub_faults.h"
#include "support/loopback_http_server.h"
#include "support/process_memory.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using test::CellWatcher;
using test::Fault;
using test::wait_until;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::Reply;

struct Endpoint {
  const char* path;
  const char* body;
};

constexpr Endpoint kEndpoints[] = {
    {"/api/pairing", R"({"name":"Desk","platform":"linux","pairCode":"123456","pairUrl":"kw://pair/1","downloadDir":"/tmp/dl"})"},
    {"/api/sessions", R"([{"sessionId":"s1","sender":"Phone","files":[{"name":"a.jpg","size":3}],"totalSize":3}])"},
    {"/api/trusted", R"([["d1","Pixel","android"]])"},
    {"/api/notifications", R"([{"app":"Mail","title":"Hi","text":"there"}])"},
    {"/api/clipboard", R"({"text":"hello","source":"Phone","updatedAt":1700000000000})"},
    {"/api/files", R"([{"path":"/tmp/dl/a.jpg","size":3}])"},
};

HubSnapshot good_snapshot() {
  HubSnapshot s;
  s.pairing = Pairing{"Desk", "linux", "123456", "kw://pair/1", "/tmp/dl"};
  s.sessions = {Session{"s1", "Phone", {FileMeta{"a.jpg", 3, std::nullopt}}, 3}};
  s.trusted = {Trusted{"d1", "Pixel", "android"}};
  s.notifications = {NotificationView{"Mail", "Hi", "there"}};
  s.clipboard = ClipboardEntry{"hello", "Phone", 1700000000000};
  s.files = {FileEntry{"/tmp/dl/a.jpg", 3}};
  return s;
}

HubSnapshot unreachable_snapshot() {
  HubSnapshot s;
  s.error = kHubUnreachableText;
  return s;
}

// Which reads a fault hits and what a poll then stores. Most faults hit all
// six reads. A drip of one byte a second hits one short answer only, to keep
// the poll within seconds; so does a body without an end, read up to the
// HTTP layer's limit each time; the 10 MB of garbage hits one read in the
// memory test, to keep the traffic reasonable.
struct FaultPlan {
  Fault fault;
  const char* only_path = nullptr;    // nullptr: every read
  const char* body = nullptr;         // the good body the fault is made from; nullptr: the path's own
  HubSnapshot expected;
};

FaultPlan plan_for(Fault fault, bool light) {
  FaultPlan plan{fault, nullptr, nullptr, unreachable_snapshot()};
  if (fault == Fault::SlowDrip) {
    plan.only_path = "/api/trusted";
    plan.body = "[]";
    plan.expected = good_snapshot();
    plan.expected.trusted.clear();
  } else if (fault == Fault::EndlessBody) {
    plan.only_path = "/api/clipboard";
    plan.expected = good_snapshot();
    plan.expected.clipboard = {};
  } else if (fault == Fault::Garbage && light) {
    plan.only_path = "/api/sessions";
    plan.expected = good_snapshot();
    plan.expected.sessions.clear();
  }
  return plan;
}

// A hub whose behaviour the test switches between good and one fault. The
// choice is taken at each poll's first read ("/api/pairing") and holds for
// the poll's other reads, so every poll sees one behaviour throughout.
class SwitchableHub {
 public:
  SwitchableHub() : server_(std::make_shared<LoopbackHttpServer>()) {
    for (const Endpoint& e : kEndpoints) {
      const std::string path = e.path;
      server_->on(path, [this, path](const RecordedRequest&) { return answer(path); });
    }
  }

  std::string base_url() const { return server_->base_url(); }
  LoopbackHttpServer& server() { return *server_; }

  // nullptr: behave.
  void set_plan(const FaultPlan* plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_ = plan;
  }

  // Answers that carried a fault so far.
  int faults_served() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_served_;
  }

 private:
  Reply answer(const std::string& path) {
    const char* good = nullptr;
    for (const Endpoint& e : kEndpoints)
      if (path == e.path) good = e.body;
    const FaultPlan* plan;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (path == "/api/pairing") current_ = wanted_;
      plan = current_;
      if (plan == nullptr || (plan->only_path != nullptr && path != plan->only_path))
        return Reply::json(200, good);
      ++faults_served_;
    }
    return test::fault_reply(plan->fault, path, plan->body ? plan->body : good);
  }

  mutable std::mutex mutex_;
  int faults_served_ = 0;
  const FaultPlan* wanted_ = nullptr;
  const FaultPlan* current_ = nullptr;
  // Last, so that it stops (and calls answer() no more) before the rest goes.
  std::shared_ptr<LoopbackHttpServer> server_;
};

class HubPollFault : public testing::TestWithParam<Fault> {};

// Good hub, then the fault, then the good hub again, with the real poll loop.
TEST_P(HubPollFault, CellStaysCompleteAndThePollRecovers) {
  const FaultPlan plan = plan_for(GetParam(), /*light=*/false);
  auto hub = std::make_shared<SwitchableHub>();
  auto cell = make_shared_cell(HubSnapshot{});
  auto polls = std::make_shared<std::atomic<int>>(0);
  RepaintHandle repaint([polls](std::chrono::milliseconds) { ++*polls; });
  CellWatcher<HubSnapshot> watcher(cell, {HubSnapshot{}, good_snapshot(), plan.expected});
  spawn_detached([url = hub->base_url(), cell, repaint] { hub_poll_loop(url, cell, repaint); });

  // The bounds leave room for a slow machine (six reads of 10 MB of
  // garbage under a sanitizer): no number of the poll is measured here.
  ASSERT_TRUE(wait_until([&] { return cell->copy() == good_snapshot(); }, 60s));
  hub->set_plan(&plan);

  if (plan.fault == Fault::Hang) {
    // The poll waits on the silent hub for good; the window keeps the last
    // snapshot, and no repaint comes from the poll meanwhile.
    ASSERT_TRUE(wait_until([&] { return hub->faults_served() > 0; }, 60s));
    const int polls_then = *polls;
    hub->set_plan(nullptr);
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(*polls, polls_then);
    EXPECT_EQ(cell->copy(), good_snapshot());
  } else {
    ASSERT_TRUE(wait_until([&] { return cell->copy() == plan.expected; }, 120s));
    hub->set_plan(nullptr);
    ASSERT_TRUE(wait_until([&] { return cell->copy() == good_snapshot(); }, 120s));
  }
  watcher.stop();
  EXPECT_EQ(watcher.strangers(), 0);
  EXPECT_GT(watcher.copies(), 100);
}

INSTANTIATE_TEST_SUITE_P(EveryFault, HubPollFault, testing::ValuesIn(test::kAllFaults),
                         [](const testing::TestParamInfo<Fault>& info) {
                           return std::string(test::fault_name(info.param));
                         });

// Hundreds of polls (the poll's own steps, without its 2 s pause) cycling
// through good answers and every fault that ends by itself: each stores a
// complete snapshot, and memory after the warm-up stays flat.
TEST(HubPollFaults, MemoryStaysFlatOverHundredsOfFaultyPolls) {
  test::make_resident_memory_track_live_memory();
  std::vector<FaultPlan> plans;
  for (Fault f : {Fault::CloseMidBody, Fault::Reset, Fault::Garbage, Fault::RedirectLoop,
                  Fault::ServerError, Fault::NotHttp})
    plans.push_back(plan_for(f, /*light=*/true));
  std::vector<HubSnapshot> allowed{HubSnapshot{}, good_snapshot()};
  for (const FaultPlan& p : plans) allowed.push_back(p.expected);

  auto cell = make_shared_cell(HubSnapshot{});
  CellWatcher<HubSnapshot> watcher(cell, allowed);
  constexpr int kRounds = 43;  // 301 polls
  test::MemoryRounds memory(/*warm_up_rounds=*/4);
  for (int round = 0; round < kRounds; ++round) {
    {
      // A fresh hub each round: the server keeps every request it gets, and
      // that record must not count as the poll's memory.
      SwitchableHub hub;
      for (int kind = 0; kind <= static_cast<int>(plans.size()); ++kind) {
        const FaultPlan* plan = kind == 0 ? nullptr : &plans[kind - 1];
        hub.set_plan(plan);
        HubSnapshot snapshot = fetch_hub_snapshot(hub.base_url());
        ASSERT_EQ(snapshot, plan ? plan->expected : good_snapshot()) << "round " << round;
        cell->replace(std::move(snapshot));
      }
    }
    cell->replace(HubSnapshot{});  // the same value at every round's end
    memory.end_of_round();
  }
  watcher.stop();
  EXPECT_EQ(watcher.strangers(), 0);

  std::printf("[ memory ] hub polls: %s\n", memory.summary().c_str());
  RecordProperty("peak_rss_kib", std::to_string(test::process_memory_kib("VmHWM")));
  if (test::kResidentMemoryIsOurs) {
    // Nothing a poll allocates outlives it: a poll that kept 4 KiB would
    // break the first bound within the run. The heap keeps blocks freed
    // around the 10 MB bodies in reserve, hence the room in the second.
    EXPECT_LE(memory.highest_heap_bytes(), memory.baseline_heap_bytes() + 1024 * 1024);
    EXPECT_LE(memory.highest_rss_kib(), memory.baseline_rss_kib() + 64 * 1024);
  }
}

}  // namespace
}  // namespace kw
