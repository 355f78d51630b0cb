#pragma once

#include <cstddef>

namespace kw::test {

// A field of /proc/self/status in KiB ("VmRSS": resident now, "VmHWM": the
// peak so far); 0 when it cannot be read.
std::size_t process_memory_kib(const char* field);

// Tunes the allocator so that resident memory settles once every kind of
// work has run: one arena for all threads, so a block one thread freed is
// reused by the next instead of each new thread's heap keeping its own. A
// leak then shows as growth after the warm-up, and freed 10 MB bodies do not.
void make_resident_memory_track_live_memory();

// Whether resident memory measures this program's own use: under ASan or
// TSan it also holds the sanitizer's quarantine and shadow, which grow by
// design, so a bound on it says nothing there (LeakSanitizer covers leaks).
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
