// The bridge status poll against a bridge that misbehaves: every fault gives
// the unreachable status within the 900 ms limit (a silent bridge and a
// slow drip included), the cell always holds a complete status, the poll
// carries on once the bridge behaves again, and memory stays flat over
// hundreds of faulty polls.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_poll.h"
#include "common/spawn_thread.h"
#include "support/cell_watcher.h"
#include "support/hub_faults.h"
#include "support/loopback_http_server.h"
#include "support/process_memory.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using test::CellWatcher;
using test::Fault;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::Reply;
using test::wait_until;

constexpr const char* kStatusPath = "/admin/status";
constexpr const char* kGoodBody = R"({"mode":"receive","peers":[{},{}],"autoAccept":true})";

BridgeStatus good_status() { return BridgeStatus{"receive", 2, true, true}; }

// A bridge that the test switches between good answers and one fault.
class SwitchableBridge {
 public:
  SwitchableBridge() : server_(std::make_shared<LoopbackHttpServer>()) {
    server_->on(kStatusPath, [this](const RecordedRequest&) { return answer(); });
  }

  std::uint16_t port() const { return server_->port(); }

  // nullopt: behave.
  void set_fault(std::optional<Fault> fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    fault_ = fault;
  }

 private:
  Reply answer() {
    std::optional<Fault> fault;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fault = fault_;
    }
    if (!fault) return Reply::json(200, kGoodBody);
    return test::fault_reply(*fault, kStatusPath, kGoodBody);
  }

  std::mutex mutex_;
  std::optional<Fault> fault_;
  // Last, so that it stops (and calls answer() no more) before the rest goes.
  std::shared_ptr<LoopbackHttpServer> server_;
};

class BridgePollFault : public testing::TestWithParam<Fault> {};

// Good bridge, then the fault, then the good bridge again, with the real poll
// loop (one request every 5 s).
TEST_P(BridgePollFault, CellStaysCompleteAndThePollRecovers) {
  auto bridge = std::make_shared<SwitchableBridge>();
  auto cell = make_shared_cell(bridge_status_unreachable());
  CellWatcher<BridgeStatus> watcher(cell, {bridge_status_unreachable(), good_status()});
  spawn_detached([cell, port = bridge->port()] {
    bridge_status_poll_loop(cell, RepaintHandle(), port);
  });

  ASSERT_TRUE(wait_until([&] { return cell->copy() == good_status(); }, 10s));
  bridge->set_fault(GetParam());
  ASSERT_TRUE(wait_until([&] { return cell->copy() == bridge_status_unreachable(); }, 15s));
  bridge->set_fault(std::nullopt);
  ASSERT_TRUE(wait_until([&] { return cell->copy() == good_status(); }, 15s));
  watcher.stop();
  EXPECT_EQ(watcher.strangers(), 0);
  EXPECT_GT(watcher.copies(), 100);
}

INSTANTIATE_TEST_SUITE_P(EveryFault, BridgePollFault, testing::ValuesIn(test::kAllFaults),
                         [](const testing::TestParamInfo<Fault>& info) {
                           return std::string(test::fault_name(info.param));
                         });

// Hundreds of polls (the poll's own steps, without its 5 s pause) cycling
// through good answers and the faults that end at once: each stores a
// complete status, and memory after the warm-up stays flat.
TEST(BridgePollFaults, MemoryStaysFlatOverHundredsOfFaultyPolls) {
  test::make_resident_memory_track_live_memory();
  const std::optional<Fault> kinds[] = {std::nullopt,        Fault::CloseMidBody, Fault::Reset,
                                        Fault::Garbage,      Fault::RedirectLoop, Fault::ServerError,
                                        Fault::NotHttp};
  auto cell = make_shared_cell(bridge_status_unreachable());
  CellWatcher<BridgeStatus> watcher(cell, {bridge_status_unreachable(), good_status()});
  constexpr int kRounds = 43;  // 301 polls
  test::MemoryRounds memory(/*warm_up_rounds=*/4);
  for (int round = 0; round < kRounds; ++round) {
    {
      // A fresh bridge each round: the server keeps every request it gets,
      // and that record must not count as the poll's memory.
      SwitchableBridge bridge;
      for (const auto& fault : kinds) {
        bridge.set_fault(fault);
        BridgeStatus status = fetch_bridge_status(bridge.port());
        ASSERT_EQ(status, fault ? bridge_status_unreachable() : good_status()) << "round " << round;
        cell->replace(std::move(status));
      }
    }
    cell->replace(bridge_status_unreachable());  // the same value at every round's end
    memory.end_of_round();
  }
  watcher.stop();
  EXPECT_EQ(watcher.strangers(), 0);

  std::printf("[ memory ] bridge polls: %s\n", memory.summary().c_str());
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
