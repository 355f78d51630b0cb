#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kw {

// Places glyph bitmaps in a fixed rectangle of the font atlas and takes back
// the least recently drawn ones when it is full. The rectangle is cut into
// full-width shelves; a shelf holds square cells of one side, so that any
// cell of a shelf fits any glyph of its class. Cells used in the last drawn
// frame are never taken back: what is on screen keeps its pixels.
class GlyphSlots {
 public:
  using Key = std::uint64_t;

  struct Place {
    int x = 0, y = 0;  // top-left corner in the atlas
    int side = 0;      // the cell's side: the glyph sits at its top-left, the rest stays clear
  };

  GlyphSlots(int x, int y, int width, int height);

  // The side of the cells that a glyph of this size takes (one pixel of
  // clearance to the right and below included).
  static int cell_side(int glyph_width, int glyph_height);

  // Whether `key` has a cell; marks it drawn in `frame` when it has.
  bool touch(Key key, std::uint64_t frame);
  bool contains(Key key) const { return cells_.count(key) != 0; }

  // A cell for a new glyph `key`, drawn in `frame`. Frames up to `frame`
  // are over except that `frame` itself counts as on screen: cells last
  // drawn in it stay. Cells taken back go to `evicted`. Nothing when no cell
  // of that side is free or can be taken back (or the glyph is larger than
  // the whole rectangle).
  std::optional<Place> allocate(Key key, int glyph_width, int glyph_height, std::uint64_t frame,
                                std::vector<Key>& evicted);

  // Gives up the cell of `key`, if any.
  void release(Key key);

  std::size_t size() const { return cells_.size(); }

 private:
  struct Shelf {
    int y = 0, height = 0, side = 0;
    std::vector<Key> keys;                // per cell; kFree when empty
    std::vector<std::uint64_t> drawn;     // per cell: the last frame it was drawn in
  };
  struct Where {
    int shelf = 0, cell = 0;
  };
  static constexpr Key kFree = ~Key{0};

  Place place(const Where& w) const;
  std::optional<Where> free_cell(int side) const;
  std::optional<Where> oldest_cell(int side, std::uint64_t frame) const;
  std::optional<int> reclaimable_shelf(int side, std::uint64_t frame) const;
  void clear_cell(const Where& w, std::vector<Key>& evicted);

  int x_, y_, width_, height_;
  int used_height_ = 0;
  std::vector<Shelf> shelves_;
  std::unordered_map<Key, Where> cells_;
};

}  // namespace kw
