/*
 * Reads memory figures from /proc/self/status and from glibc's mallinfo2, and follows them over
 * the rounds of a repeated job. end_of_round records a baseline once the warm-up count is reached
 * and keeps the highest values of every later round; summary formats those figures together with
 * the peak resident size.
 */
#include "support/process_memory.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace kw::test {

std::size_t process_memory_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  std::string line;
  while (std::getline(status, line)) {
    // The colon in the prefix keeps a field from matching a longer name that starts the same way;
    // stoul skips the spaces and stops at " kB", so "VmRSS:    1234 kB" gives 1234.
    if (line.compare(0, prefix.size(), prefix) == 0) return std::stoul(line.substr(prefix.size()));
  }
  return 0;
}

std::size_t heap_bytes_in_use() {
  const struct mallinfo2 info = mallinfo2();
  // uordblks counts bytes in use in ordinary heap chunks and hblkhd counts bytes in mmapped
  // blocks, so large allocations are included too.
  return info.uordblks + info.hblkhd;
}

void make_resident_memory_track_live_memory() {
  mallopt(M_ARENA_MAX, 1);

}

void MemoryRounds::end_of_round() {
  const std::size_t rss = process_memory_kib("VmRSS");
  const std::size_t heap = heap_bytes_in_use();
  ++rounds_;
  // With warm_up_rounds_ 3, rounds 1 and 2 record nothing, round 3 sets both baseline and highest,
  // and later rounds only raise the highest values; with 0 or fewer, the baseline stays 0 and the
  // highest values grow from 0.
  if (rounds_ == warm_up_rounds_) {
    baseline_rss_kib_ = highest_rss_kib_ = rss;
    baseline_heap_ = highest_heap_ = heap;
  } else if (rounds_ > warm_up_rounds_) {
    highest_rss_kib_ = std::max(highest_rss_kib_, rss);
    highest_heap_ = std::max(highest_heap_, heap);
  }
}

std::string MemoryRounds::summary() const {
  return "rounds " + std::to_string(rounds_) + ", after warm-up: resident " +
         std::to_string(baseline_rss_kib_) + " KiB, heap in use " + std::to_string(baseline_heap_) +
         " B; highest later: resident " + std::to_string(highest_rss_kib_) + " KiB, heap in use " +
         std::to_string(highest_heap_) + " B; peak resident " +
         std::to_string(process_memory_kib("VmHWM")) + " KiB";
}

}  // namespace kw::test
