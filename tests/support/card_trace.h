#pragma once

// Queries on what one frame of the whole window drew, for the card tests.

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "app/widgets/palette.h"
#include "app/widgets/widget_trace.h"

namespace kw::test {

// Every item of `kind` with this text, in drawing order.
inline std::vector<TraceItem> items_named(const WidgetTrace& trace, TraceItem::Kind kind, std::string_view text) {
  std::vector<TraceItem> out;
  for (const TraceItem& item : trace.items) {
    if (item.kind == kind && item.text == text) out.push_back(item);
  }
  return out;
}

inline bool holds(const TraceItem& outer, const TraceItem& inner) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

// The cards (WHITE, radius 16, CARD_BORDER stroke), top to bottom.
inline std::vector<TraceItem> card_frames(const WidgetTrace& trace) {
  std::vector<TraceItem> out;
  for (const TraceItem& item : trace.items) {
    if (item.kind == TraceItem::Kind::Frame && item.rounding == 16.0f && item.stroke == CARD_BORDER &&
        item.color == WHITE) {
      out.push_back(item);
    }
  }
  std::sort(out.begin(), out.end(), [](const TraceItem& a, const TraceItem& b) { return a.min.y < b.min.y; });
  return out;
}

// The card that holds a text with this title.
inline std::optional<TraceItem> card_titled(const WidgetTrace& trace, std::string_view title) {
  const TraceItem* heading = trace.find_text(title);
  if (heading == nullptr) return std::nullopt;
  for (const TraceItem& card : card_frames(trace)) {
    if (holds(card, *heading)) return card;
  }
  return std::nullopt;
}

// The items of `kind` drawn inside `area`, top to bottom then left to right.
inline std::vector<TraceItem> items_inside(const WidgetTrace& trace, const TraceItem& area,
                                           std::optional<TraceItem::Kind> kind = std::nullopt) {
  std::vector<TraceItem> out;
  for (const TraceItem& item : trace.items) {
    if (&item == &area || (kind && item.kind != *kind) || !holds(area, item)) continue;
    if (item.kind == area.kind && item.min.x == area.min.x && item.min.y == area.min.y &&
        item.max.x == area.max.x && item.max.y == area.max.y) {
      continue;
    }
    out.push_back(item);
  }
  std::stable_sort(out.begin(), out.end(), [](const TraceItem& a, const TraceItem& b) {
    return a.min.y != b.min.y ? a.min.y < b.min.y : a.min.x < b.min.x;
  });
  return out;
}

}  // namespace kw::test
