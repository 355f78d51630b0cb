#include "app/platform/fonts/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kw {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Asks for huge pages on the 2 MiB-aligned inside of [data, data + size); the
// ragged ends keep small pages, so nothing beyond the bytes becomes resident.
void advise_huge_pages(unsigned char* data, std::size_t size) {
  auto begin = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// A block of `size` bytes, left uninitialised.
std::unique_ptr<unsigned char[]> block(std::size_t size) {
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
  advise_huge_pages(bytes.get(), size);
  return bytes;
}

}  // namespace

std::unique_ptr<const FileBytes> FileBytes::read(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // One more than the length, so that reaching the end needs no second block.
  std::size_t capacity = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1 << 16;
  auto result = std::unique_ptr<FileBytes>(new FileBytes);
  result->bytes_ = block(capacity);
  std::size_t used = 0;
  bool ok = true;
  for (;;) {
    if (used == capacity) {
      // The file grew since it was measured: move to a bigger block.
      std::size_t bigger = capacity + (capacity / 2) + (1 << 16);
      auto next = block(bigger);
      std::memcpy(next.get(), result->bytes_.get(), used);
      result->bytes_ = std::move(next);
      capacity = bigger;
    }
    ssize_t n = ::read(fd, result->bytes_.get() + used, capacity - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  if (!ok) return nullptr;
  result->size_ = used;
  return result;
}

}  // namespace kw
