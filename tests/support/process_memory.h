#pragma once

#include <cstddef>
#include <string>

namespace kw::test {

// A field of /proc/self/status in KiB ("VmRSS": resident now, "VmHWM": the
// peak so far); 0 when it cannot be read.
std::size_t process_memory_kib(const char* field);

// Bytes the program has allocated and not yet freed (malloc's own count,
// whatever the heap keeps in reserve).
std::size_t heap_bytes_in_use();

// Tunes the allocator so that resident memory settles once every kind of
// work has run: one arena for all threads, so a block one thread freed is
// reused by the next instead of each new thread's heap keeping its own. A
// leak then shows as growth after the warm-up, and freed 10 MB bodies do not.
void make_resident_memory_track_live_memory();

// Memory figures taken at the same point of every round of a repeated job:
// the values after the warm-up rounds, and the highest ones after that.
class MemoryRounds {
 public:
  explicit MemoryRounds(int warm_up_rounds) : warm_up_rounds_(warm_up_rounds) {}

  // Call at the end of each round.
  void end_of_round();

  std::size_t baseline_rss_kib() const { return baseline_rss_kib_; }
  std::size_t highest_rss_kib() const { return highest_rss_kib_; }
  std::size_t baseline_heap_bytes() const { return baseline_heap_; }
  std::size_t highest_heap_bytes() const { return highest_heap_; }
  // One line with the figures and the peak resident memory (VmHWM).
  std::string summary() const;

 private:
  int warm_up_rounds_;
  int rounds_ = 0;
  std::size_t baseline_rss_kib_ = 0, highest_rss_kib_ = 0;
  std::size_t baseline_heap_ = 0, highest_heap_ = 0;
};

// Whether resident memory and malloc's count measure this program's own use:
// under ASan or TSan the sanitizer allocates instead of malloc and keeps
// freed memory in quarantine by design, so a bound says nothing there
// (LeakSanitizer covers leaks).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentMemoryIsOurs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kResidentMemoryIsOurs = false;
#else
inline constexpr bool kResidentMemoryIsOurs = true;
#endif
#else
inline constexpr bool kResidentMemoryIsOurs = true;
#endif

}  // namespace kw::test
