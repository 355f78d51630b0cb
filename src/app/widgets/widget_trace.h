#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/gui_context.h"
#include "app/platform/fonts/font_book.h"
#include "app/widgets/palette.h"

namespace kw {

// What the widgets drew in one frame, in drawing order, in screen points.
// Tests hand one to the GUI context; the window never does.
struct TraceItem {
  enum class Kind { Text, Frame, Image, Button };
  Kind kind = Kind::Text;
  std::string text;           // text, button label
  ImVec2 min, max;            // the item's rectangle
  Rgb color;                  // text colour; fill of frames and buttons
  Rgb text_color;             // button label colour
  std::optional<Rgb> stroke;  // frames and buttons
  float rounding = 0.0f;
  float size = 0.0f;          // text size in points
  FontFamily family = FontFamily::Proportional;
  ImTextureID texture{};
};

struct WidgetTrace {
  std::vector<TraceItem> items;

  // The first item of `kind` whose text is `text`, or nullptr.
  const TraceItem* find(TraceItem::Kind kind, std::string_view text) const {
    for (const auto& item : items) {
      if (item.kind == kind && item.text == text) return &item;
    }
    return nullptr;
  }
  const TraceItem* find_text(std::string_view text) const { return find(TraceItem::Kind::Text, text); }
};

// Every widget records what it drew here; only tests hand the context a trace.
inline void trace(GuiContext& gui, TraceItem item) {
  if (gui.trace != nullptr) gui.trace->items.push_back(std::move(item));
}

}  // namespace kw
