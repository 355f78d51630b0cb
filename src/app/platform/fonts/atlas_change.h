#pragma once

#include <cstdint>
#include <vector>

namespace kw {

// Pixels for one cell of the atlas's glyph cache: `side` x `side`, RGBA,
// straight alpha, at (x, y) in the atlas.
struct GlyphUpload {
  int x = 0, y = 0, side = 0;
  std::vector<std::uint8_t> rgba;
};

// What changed in the atlas since the last update.
struct AtlasChange {
  bool rebuilt = false;                // the whole atlas: upload it again
  std::vector<GlyphUpload> uploads;    // otherwise: these cells only
};

}  // namespace kw
