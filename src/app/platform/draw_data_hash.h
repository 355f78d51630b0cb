#pragma once

#include <imgui.h>

#include <cstdint>

namespace kw {

// A digest of everything a renderer would draw from `data` with the font
// atlas as it is at `glyph_generation` (FontBook::glyph_generation()): equal
// digests mean the same picture. The generation counts because a glyph baked
// into a cell another glyph left, with the same metrics, changes the texture
// and nothing else.
std::uint64_t draw_data_hash(const ImDrawData& data, std::uint64_t glyph_generation);

}  // namespace kw
