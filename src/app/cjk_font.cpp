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
  // One allocation of the exact size: the file is large and kept for good.
  std::unique_ptr<std::vector<unsigned char>> bytes;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
      bytes = std::make_unique<std::vector<unsigned char>>(static_cast<std::size_t>(size));
      std::size_t n = size > 0 ? std::fread(bytes->data(), 1, bytes->size(), file) : 0;
      if (n != bytes->size() || std::ferror(file) != 0) bytes.reset();
    }
  }
  std::fclose(file);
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
