#pragma once

// Finding a card and what it drew in a frame's widget trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "app/palette.h"
#include "app/widget_trace.h"

namespace kw::test {

inline bool is_card_frame(const TraceItem& item) {
  return item.kind == TraceItem::Kind::Frame && item.stroke == CARD_BORDER && item.rounding == 16.0f;
}

inline bool inside(const TraceItem& item, const TraceItem& box) {
  return item.min.x >= box.min.x && item.max.x <= box.max.x && item.min.y >= box.min.y &&
         item.max.y <= box.max.y;
}

// The card frame that holds the text `title`.
inline std::optional<TraceItem> card_with(const WidgetTrace& trace, std::string_view title) {
  const TraceItem* text = trace.find_text(title);
  if (text == nullptr) return std::nullopt;
  for (const auto& item : trace.items) {
    if (is_card_frame(item) && inside(*text, item)) return item;
  }
  return std::nullopt;
}

// Everything drawn inside `box` apart from the box itself, in drawing order.
inline std::vector<TraceItem> items_inside(const WidgetTrace& trace, const TraceItem& box) {
  std::vector<TraceItem> out;
  for (const auto& item : trace.items) {
    bool same = item.kind == box.kind && item.min.x == box.min.x && item.min.y == box.min.y &&
                item.max.x == box.max.x && item.max.y == box.max.y;
    if (!same && inside(item, box)) out.push_back(item);
  }
  return out;
}

// The texts of `items`, in order.
inline std::vector<std::string> texts_of(const std::vector<TraceItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    if (item.kind == TraceItem::Kind::Text || item.kind == TraceItem::Kind::Button) out.push_back(item.text);
  }
  return out;
}

}  // namespace kw::test
