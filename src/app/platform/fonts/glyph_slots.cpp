#include "app/platform/fonts/glyph_slots.h"

#include <algorithm>

namespace kw {

namespace {

// Cells come in steps of four pixels, so glyphs of nearby sizes share shelves.
constexpr int kStep = 4;

}  // namespace

GlyphSlots::GlyphSlots(int x, int y, int width, int height)
    : x_(x), y_(y), width_(std::max(width, 0)), height_(std::max(height, 0)) {}

int GlyphSlots::cell_side(int glyph_width, int glyph_height) {
  int side = std::max(glyph_width, glyph_height) + 1;
  return (side + kStep - 1) / kStep * kStep;
}

bool GlyphSlots::touch(Key key, std::uint64_t frame) {
  auto it = cells_.find(key);
  if (it == cells_.end()) return false;
  std::uint64_t& drawn = shelves_[it->second.shelf].drawn[it->second.cell];
  drawn = std::max(drawn, frame);
  return true;
}

GlyphSlots::Place GlyphSlots::place(const Where& w) const {
  const Shelf& shelf = shelves_[w.shelf];
  return Place{x_ + w.cell * shelf.side, y_ + shelf.y, shelf.side};
}

std::optional<GlyphSlots::Where> GlyphSlots::free_cell(int side) const {
  for (int s = 0; s < static_cast<int>(shelves_.size()); ++s) {
    const Shelf& shelf = shelves_[s];
    if (shelf.side != side) continue;
    auto it = std::find(shelf.keys.begin(), shelf.keys.end(), kFree);
    if (it != shelf.keys.end()) return Where{s, static_cast<int>(it - shelf.keys.begin())};
  }
  return std::nullopt;
}

std::optional<GlyphSlots::Where> GlyphSlots::oldest_cell(int side, std::uint64_t frame) const {
  std::optional<Where> best;
  std::uint64_t best_drawn = 0;
  for (int s = 0; s < static_cast<int>(shelves_.size()); ++s) {
    const Shelf& shelf = shelves_[s];
    if (shelf.side != side) continue;
    for (int c = 0; c < static_cast<int>(shelf.keys.size()); ++c) {
      if (shelf.drawn[c] >= frame) continue;  // on screen
      if (!best || shelf.drawn[c] < best_drawn) {
        best = Where{s, c};
        best_drawn = shelf.drawn[c];
      }
    }
  }
  return best;
}

std::optional<int> GlyphSlots::reclaimable_shelf(int side, std::uint64_t frame) const {
  std::optional<int> best;
  std::uint64_t best_drawn = 0;
  for (int s = 0; s < static_cast<int>(shelves_.size()); ++s) {
    const Shelf& shelf = shelves_[s];
    if (shelf.height < side) continue;
    std::uint64_t latest = 0;
    for (std::uint64_t d : shelf.drawn) latest = std::max(latest, d);
    if (latest >= frame) continue;  // something of it is on screen
    if (!best || latest < best_drawn) {
      best = s;
      best_drawn = latest;
    }
  }
  return best;
}

void GlyphSlots::clear_cell(const Where& w, std::vector<Key>& evicted) {
  Shelf& shelf = shelves_[w.shelf];
  Key& key = shelf.keys[w.cell];
  if (key == kFree) return;
  evicted.push_back(key);
  cells_.erase(key);
  key = kFree;
  shelf.drawn[w.cell] = 0;
}

std::optional<GlyphSlots::Place> GlyphSlots::allocate(Key key, int glyph_width, int glyph_height,
                                                      std::uint64_t frame, std::vector<Key>& evicted) {
  release(key);
  const int side = cell_side(glyph_width, glyph_height);
  if (side > width_ || side > height_) return std::nullopt;
  std::optional<Where> where = free_cell(side);
  if (!where && used_height_ + side <= height_) {
    Shelf shelf;
    shelf.y = used_height_;
    shelf.height = side;
    shelf.side = side;
    shelf.keys.assign(static_cast<std::size_t>(width_ / side), kFree);
    shelf.drawn.assign(shelf.keys.size(), 0);
    used_height_ += side;
    shelves_.push_back(std::move(shelf));
    where = Where{static_cast<int>(shelves_.size()) - 1, 0};
  }
  if (!where) {
    where = oldest_cell(side, frame);
    if (where) clear_cell(*where, evicted);
  }
  if (!where) {
    // No cell of this side can go: cut a whole shelf of others anew.
    std::optional<int> s = reclaimable_shelf(side, frame);
    if (!s) return std::nullopt;
    Shelf& shelf = shelves_[*s];
    for (int c = 0; c < static_cast<int>(shelf.keys.size()); ++c) clear_cell(Where{*s, c}, evicted);
    shelf.side = side;
    shelf.keys.assign(static_cast<std::size_t>(width_ / side), kFree);
    shelf.drawn.assign(shelf.keys.size(), 0);
    where = Where{*s, 0};
  }
  Shelf& shelf = shelves_[where->shelf];
  shelf.keys[where->cell] = key;
  shelf.drawn[where->cell] = frame;
  cells_[key] = *where;
  return place(*where);
}

void GlyphSlots::release(Key key) {
  auto it = cells_.find(key);
  if (it == cells_.end()) return;
  Shelf& shelf = shelves_[it->second.shelf];
  shelf.keys[it->second.cell] = kFree;
  shelf.drawn[it->second.cell] = 0;
  cells_.erase(it);
}

}  // namespace kw
