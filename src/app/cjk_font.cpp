/*
 * Finds, reads and checks a fallback font, then hands its bytes to the FontBook. install_fonts
 * takes the first path that is a regular file, reads it whole, and has FreeType open it as a face.
 * Only then does it pass ownership of the bytes to add_fallback. If that first file cannot be read
 * or opened, it returns false and tries no later path.
 */
#include "app/cjk_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <filesystem>

#include "app/font_book.h"

namespace kw {

std::optional<std::string> first_regular_file(std::span<const char* const> paths) {
  for (const char* path : paths) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return std::string(path);
  }
  return std::nullopt;
}

std::unique_ptr<const std::vector<unsigned char>> read_whole_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  // Sized from the file's length so that the large collection is read into
  // one allocation; reading goes on to the end whatever the length said.
  auto bytes = std::make_unique<std::vector<unsigned char>>();
  std::error_code ec;
  auto length = std::filesystem::file_size(path, ec);
  // One byte past the reported length lets a file end on a short fread instead of a buffer growth.
  // A 1000-byte file gets 1001 bytes, reads 1000 and stops at end of file. If the length is
  // unknown, the buffer starts empty and grows in 64 KiB steps.
  bytes->resize(ec ? 0 : static_cast<std::size_t>(length) + 1);
  std::size_t used = 0;
  bool ok = true;
  for (;;) {
    if (used == bytes->size()) bytes->resize(bytes->size() + (1 << 16));
    std::size_t n = std::fread(bytes->data() + used, 1, bytes->size() - used, file);
    used += n;
    if (n == 0 || used < bytes->size()) {
      if (std::ferror(file) != 0) ok = false;
      if (std::feof(file) != 0 || !ok) break;
    }
  }
  std::fclose(file);
  if (!ok) return nullptr;
  bytes->resize(used);
  return bytes;
}

bool is_usable_font(const std::vector<unsigned char>& bytes) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool ok = FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0;
  if (ok) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}

bool install_fonts(FontBook& fonts, std::span<const char* const> paths) {
  std::optional<std::string> path = first_regular_file(paths);
  if (!path) return false;
  auto bytes = read_whole_file(*path);
  if (!bytes || !is_usable_font(*bytes)) return false;
  fonts.add_fallback(std::move(bytes));
  return true;
}

}  // namespace kw
