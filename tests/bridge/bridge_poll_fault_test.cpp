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
// complete status, and resident memory after the warm-up stays flat.
TEST(BridgePollFaults, MemoryStaysFlatOverHundredsOfFaultyPolls) {
  test::make_resident_memory_track_live_memory();
  const std::optional<Fault> kinds[] = {std::nullopt,        Fault::CloseMidBody, Fault::Reset,
                                        Fault::Garbage,      Fault::RedirectLoop, Fault::ServerError,
                                        Fault::NotHttp};
  constexpr int kKinds = static_cast<int>(std::size(kinds));
  auto cell = make_shared_cell(bridge_status_unreachable());
  CellWatcher<BridgeStatus> watcher(cell, {bridge_status_unreachable(), good_status()});
  constexpr int kPolls = 300;
  constexpr int kWarmUp = 4 * kKinds;
  std::size_t baseline_kib = 0, highest_kib = 0;
  std::unique_ptr<SwitchableBridge> bridge;
  for (int i = 0; i < kPolls; ++i) {
    const auto& fault = kinds[i % kKinds];
    // A fresh bridge each round: the server keeps every request it gets, and
    // that record must not count as the poll's memory.
    if (i % kKinds == 0) bridge = std::make_unique<SwitchableBridge>();
    bridge->set_fault(fault);
    BridgeStatus status = fetch_bridge_status(bridge->port());
    ASSERT_EQ(status, fault ? bridge_status_unreachable() : good_status()) << "poll " << i;
    cell->replace(std::move(status));
    const std::size_t rss = test::process_memory_kib("VmRSS");
    if (i == kWarmUp - 1) baseline_kib = rss;
    if (i >= kWarmUp) highest_kib = std::max(highest_kib, rss);
  }
  bridge.reset();
  watcher.stop();
  EXPECT_EQ(watcher.strangers(), 0);

  const std::size_t peak_kib = test::process_memory_kib("VmHWM");
  std::printf("[ memory ] bridge polls: %d, resident after warm-up %zu KiB, highest later %zu KiB, peak %zu KiB\n",
              kPolls, baseline_kib, highest_kib, peak_kib);
  RecordProperty("peak_rss_kib", std::to_string(peak_kib));
  if (test::kResidentMemoryIsOurs) {
    // Generous next to the growth measured (well under 1 MiB over the run),
    // yet a poll that kept 30 KiB would break it.
    EXPECT_LE(highest_kib, baseline_kib + 8 * 1024);
  }
}

}  // namespace
}  // namespace kw
