#pragma once

#include <cstddef>
#include <memory>

namespace kw {

// A file's bytes, read whole into one block that is never zero-filled first.
// Large blocks ask for huge pages, so reading a big file (the CJK collection)
// faults in a handful of pages instead of thousands.
class FileBytes {
 public:
  const unsigned char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  const unsigned char* begin() const { return data(); }
  const unsigned char* end() const { return data() + size_; }

  // The whole file, or nothing when it cannot be opened or read. Reading goes
  // on to the end of the file whatever its length said beforehand.
  static std::unique_ptr<const FileBytes> read(const char* path);

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace kw
