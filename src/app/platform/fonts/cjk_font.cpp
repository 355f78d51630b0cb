/*
 * Finds the CJK fallback font and hands it to a FontBook. It takes the first path that names a
 * regular file, reads that file whole, and checks that FreeType can open face 0 before the book
 * adopts the bytes.
 */
#include "app/platform/fonts/cjk_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

#include "app/platform/fonts/font_book.h"

namespace kw {

std::optional<std::string> first_regular_file(std::span<const char* const> paths) {
  for (const char* path : paths) {
    std::error_code ec;
    // Errors go into `ec` rather than being thrown, so a path that cannot be examined counts as no
    // file and the loop moves on.
    if (std::filesystem::is_regular_file(path, ec)) return std::string(path);
  }
  return std::nullopt;
}

std::unique_ptr<const FileBytes> read_whole_file(const std::string& path) {
  return FileBytes::read(path.c_str());
}

bool is_usable_font(const FileBytes& bytes) {
  FT_Library library = nullptr;
  // A FreeType library of its own, freed again before returning, so the check shares no state with
  // the fonts actually drawn.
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
