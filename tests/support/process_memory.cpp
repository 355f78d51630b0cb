#include "support/process_memory.h"

#include <malloc.h>

#include <cstring>
#include <fstream>
#include <string>

namespace kw::test {

std::size_t process_memory_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::stoul(line.substr(prefix.size()));
  }
  return 0;
}

void make_resident_memory_track_live_memory() {
  mallopt(M_ARENA_MAX, 1);

}

}  // namespace kw::test
