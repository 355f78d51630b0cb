#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/platform/fonts/file_bytes.h"

namespace kw {

class FontBook;

// The first path that names a regular file (symbolic links followed);
// paths that cannot be examined or name anything else are passed over.
std::optional<std::string> first_regular_file(std::span<const char* const> paths);

// The whole file, or nothing when it cannot be read.
std::unique_ptr<const FileBytes> read_whole_file(const std::string& path);

// Whether face 0 of `bytes` is a font FreeType can use.
bool is_usable_font(const FileBytes& bytes);

// Adds the CJK fallback from the first regular file of `paths` to `fonts`.
// When none qualifies, or that one cannot be read or is no usable font, the
// fonts stay as they are and the later paths are not tried. Returns whether
// a fallback was added.
bool install_fonts(FontBook& fonts, std::span<const char* const> paths);

}  // namespace kw
