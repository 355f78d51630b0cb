/*
 * Packs square glyph cells into a rectangle of the atlas as horizontal bands keyed by their y
 * offset: a band of side 0 is empty space, any other is a shelf of equal cells of that side across
 * the width. allocate() looks for room in order: a free cell of the right side, a shelf cut from
 * the smallest empty band that fits, the least recently drawn cell of that side not drawn in the
 * current frame, and last a run of neighbouring bands with nothing on screen, emptied and cut
 * anew. Each cell keeps the last frame it was drawn in, set by allocate() and touch(); keys pushed
 * out are appended to the caller's vector.
 */
#include "app/platform/fonts/glyph_slots.h"

#include <algorithm>

namespace kw {

namespace {

// Cells come in steps of four pixels, so glyphs of nearby sizes share shelves.
constexpr int kStep = 4;

}  // namespace

GlyphSlots::GlyphSlots(int x, int y, int width, int height)
    : x_(x), y_(y), width_(std::max(width, 0)), height_(std::max(height, 0)) {
  // A region with no area gets no band, and allocate() refuses every glyph for it.
  if (width_ > 0 && height_ > 0) bands_[0].height = height_;
}

int GlyphSlots::cell_side(int glyph_width, int glyph_height) {
  int side = std::max(glyph_width, glyph_height) + 1;
  // At least one pixel more than the larger side, rounded up to a step: a 13 by 9 glyph gives 14,
  // then 16.
  return (side + kStep - 1) / kStep * kStep;
}

bool GlyphSlots::touch(Key key, std::uint64_t frame) {
  auto it = cells_.find(key);
  // False when the key holds no cell, never placed or pushed out since, so it has to be baked
  // again.
  if (it == cells_.end()) return false;
  Band& band = bands_.at(it->second.y);
  std::uint64_t& drawn = band.drawn[it->second.cell];
  // max keeps an older frame from lowering the mark.
  drawn = std::max(drawn, frame);
  band.latest = std::max(band.latest, frame);
  return true;
}

GlyphSlots::Place GlyphSlots::place(const Where& w) const {
  return Place{x_ + w.cell * bands_.at(w.y).side, y_ + w.y, bands_.at(w.y).side};
}

std::optional<GlyphSlots::Where> GlyphSlots::free_cell(int side) const {
  for (const auto& [y, band] : bands_) {
    // A band is full when used equals its cell count; bands go in y order, so the topmost band
    // with a free cell wins.
    if (band.side != side || band.used == static_cast<int>(band.keys.size())) continue;
    auto it = std::find(band.keys.begin(), band.keys.end(), kFree);
    return Where{y, static_cast<int>(it - band.keys.begin())};
  }
  return std::nullopt;
}

std::optional<int> GlyphSlots::empty_band(int side) const {
  std::optional<int> best;
  int best_height = 0;
  for (const auto& [y, band] : bands_) {
    // Choosing the smallest empty band that fits keeps taller ones for larger sides.
    if (band.side != 0 || band.height < side) continue;
    if (!best || band.height < best_height) {
      best = y;
      best_height = band.height;
    }
  }
  return best;
}

std::optional<GlyphSlots::Where> GlyphSlots::oldest_cell(int side, std::uint64_t frame) const {
  std::optional<Where> best;
  std::uint64_t best_drawn = 0;
  for (const auto& [y, band] : bands_) {
    if (band.side != side) continue;
    for (int c = 0; c < static_cast<int>(band.keys.size()); ++c) {
      // A cell drawn in this frame or later is on screen and cannot go.
      if (band.drawn[c] >= frame) continue;  // on screen
      if (!best || band.drawn[c] < best_drawn) {
        best = Where{y, c};
        best_drawn = band.drawn[c];
      }
    }
  }
  return best;
}

// The run of neighbouring bands, none of them on screen, at least `side`
// tall, that was drawn least recently (the shorter of equals).
std::optional<int> GlyphSlots::reclaimable_run(int side, std::uint64_t frame) const {
  std::optional<int> best;
  std::uint64_t best_latest = 0;
  int best_height = 0;
  for (auto start = bands_.begin(); start != bands_.end(); ++start) {
    int height = 0;
    std::uint64_t latest = 0;
    for (auto it = start; it != bands_.end() && height < side; ++it) {
      // A shelf drawn in this frame ends the run; empty bands never do and add no frame to it.
      if (it->second.side != 0 && it->second.latest >= frame) break;
      height += it->second.height;
      if (it->second.side != 0) latest = std::max(latest, it->second.latest);
    }
    if (height < side) continue;
    // Of two runs tall enough, one last drawn in frame 5 and one in frame 9, the frame-5 run wins.
    if (!best || latest < best_latest || (latest == best_latest && height < best_height)) {
      best = start->first;
      best_latest = latest;
      best_height = height;
    }
  }
  return best;
}

void GlyphSlots::clear_cell(const Where& w, std::vector<Key>& evicted) {
  Band& band = bands_.at(w.y);
  Key& key = band.keys[w.cell];
  // A free cell adds nothing to `evicted`.
  if (key == kFree) return;
  evicted.push_back(key);
  cells_.erase(key);
  key = kFree;
  band.drawn[w.cell] = 0;
  --band.used;
}

// Makes `band` (whose cells are all free) an empty band, joined with the
// empty bands above and below it.
void GlyphSlots::empty_out(Bands::iterator band) {
  // Band{height} drops the shelf's cells and makes it side 0. The band below is joined first,
  // because joining into the band above erases `band`.
  band->second = Band{band->second.height};
  auto next = std::next(band);
  if (next != bands_.end() && next->second.side == 0) {
    band->second.height += next->second.height;
    bands_.erase(next);
  }
  if (band != bands_.begin()) {
    auto prev = std::prev(band);
    if (prev->second.side == 0) {
      prev->second.height += band->second.height;
      bands_.erase(band);
    }
  }
}

// Cuts a shelf of `side` from the top of the empty band at `y`; the rest
// stays an empty band.
int GlyphSlots::cut(int y, int side) {
  Band& band = bands_.at(y);
  const int rest = band.height - side;
  band.height = side;
  band.side = side;
  // Cells fill the width and the rest of it stays unused: width 256 and side 20 give 12 cells, 16
  // pixels spare.
  band.keys.assign(static_cast<std::size_t>(width_ / side), kFree);
  band.drawn.assign(band.keys.size(), 0);
  band.used = 0;
  band.latest = 0;
  // The part below the new shelf becomes an empty band of its own.
  if (rest > 0) bands_[y + side].height = rest;
  return y;
}

std::optional<GlyphSlots::Place> GlyphSlots::allocate(Key key, int glyph_width, int glyph_height,
                                                      std::uint64_t frame, std::vector<Key>& evicted) {
  // A key placed again first gives up its old cell, so it never holds two.
  release(key);
  const int side = cell_side(glyph_width, glyph_height);
  // A cell wider or taller than the whole region never fits.
  if (side > width_ || side > height_) return std::nullopt;
  std::optional<Where> where = free_cell(side);
  if (!where) {
    if (std::optional<int> y = empty_band(side)) where = Where{cut(*y, side), 0};
  }
  if (!where) {
    where = oldest_cell(side, frame);
    if (where) clear_cell(*where, evicted);
  }
  if (!where) {
    // No cell of this side can go: bands that nothing on screen holds are
    // emptied, joined and cut anew.
    std::optional<int> start = reclaimable_run(side, frame);
    if (!start) return std::nullopt;
    auto first = bands_.find(*start);
    int height = 0;
    // The run is walked as reclaimable_run measured it, so it reaches at least `side` in height.
    for (auto it = first; it != bands_.end() && height < side; ++it) {
      for (int c = 0; c < static_cast<int>(it->second.keys.size()); ++c) clear_cell(Where{it->first, c}, evicted);
      height += it->second.height;
    }
    // Bands between the first and the one after the run are erased, and the first becomes one
    // empty band over all of them, joined with an empty band just below.
    auto last = bands_.find(*start + height);
    bands_.erase(std::next(first), last);
    first->second = Band{height};
    if (last != bands_.end() && last->second.side == 0) {
      first->second.height += last->second.height;
      bands_.erase(last);
    }
    where = Where{cut(*start, side), 0};
  }
  Band& band = bands_.at(where->y);
  band.keys[where->cell] = key;
  band.drawn[where->cell] = frame;
  band.latest = std::max(band.latest, frame);
  ++band.used;
  cells_[key] = *where;
  return place(*where);
}

void GlyphSlots::release(Key key) {
  auto it = cells_.find(key);
  if (it == cells_.end()) return;
  auto band = bands_.find(it->second.y);
  band->second.keys[it->second.cell] = kFree;
  band->second.drawn[it->second.cell] = 0;
  cells_.erase(it);
  // Only release turns a shelf back into empty space once its last cell goes; clear_cell leaves
  // the shelf in place.
  if (--band->second.used == 0) empty_out(band);
}

bool GlyphSlots::worth_starting_over(int side, std::uint64_t frame) const {
  // Starts with the new glyph's own cell and adds each on-screen cell: in a 256 by 256 region, 100
  // cells of 16 on screen plus a new 16 make 25856, and 51712 ≤ 65536 gives true.
  long long area = static_cast<long long>(side) * side;
  for (const auto& [y, band] : bands_) {
    // A shelf whose latest frame is older has no cell on screen.
    if (band.side == 0 || band.latest < frame) continue;
    for (std::uint64_t d : band.drawn) {
      if (d >= frame) area += static_cast<long long>(band.side) * band.side;
    }
  }
  return area * 2 <= static_cast<long long>(width_) * height_;
}

}  // namespace kw
