#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kw {

// Places glyph bitmaps in a fixed rectangle of the font atlas and takes back
// the least recently drawn ones when it is full. The rectangle is a stack of
// full-width bands: a shelf holds square cells of one side (so any cell of a
// shelf fits any glyph of its class), an empty band holds nothing yet. A
// shelf whose last cell goes becomes an empty band again and joins the
// empty bands beside it; a glyph that finds no cell of its side takes an
// empty band, or else the least recently drawn run of neighbouring bands
// that nothing on screen holds, which is cut anew for it. Cells used in the
// last drawn frame are never taken back: what is on screen keeps its pixels.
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
  // drawn in it stay. Cells taken back go to `evicted`. Nothing when no
  // space that `frame` leaves free is large enough (or the glyph is larger
  // than the whole rectangle).
  std::optional<Place> allocate(Key key, int glyph_width, int glyph_height, std::uint64_t frame,
                                std::vector<Key>& evicted);

  // Gives up the cell of `key`, if any.
  void release(Key key);

  // Whether the cells drawn in `frame` and one of `side` would take at most
  // half of the rectangle: placed afresh, they would fit with room to spare,
  // though scattered as they are they leave no room for that cell.
  bool worth_starting_over(int side, std::uint64_t frame) const;

  std::size_t size() const { return cells_.size(); }

 private:
  struct Band {
    int height = 0;
    int side = 0;                      // 0: an empty band
    std::vector<Key> keys;             // per cell; kFree when empty
    std::vector<std::uint64_t> drawn;  // per cell: the last frame it was drawn in
    int used = 0;
    std::uint64_t latest = 0;          // no cell of it was drawn after this frame
  };
  struct Where {
    int y = 0, cell = 0;  // band by its top, cell in it
  };
  using Bands = std::map<int, Band>;  // by their top, from 0
  static constexpr Key kFree = ~Key{0};

  Place place(const Where& w) const;
  std::optional<Where> free_cell(int side) const;
  std::optional<int> empty_band(int side) const;
  std::optional<Where> oldest_cell(int side, std::uint64_t frame) const;
  std::optional<int> reclaimable_run(int side, std::uint64_t frame) const;
  void clear_cell(const Where& w, std::vector<Key>& evicted);
  void empty_out(Bands::iterator band);
  int cut(int y, int side);

  int x_, y_, width_, height_;
  Bands bands_;
  std::unordered_map<Key, Where> cells_;
};

}  // namespace kw
