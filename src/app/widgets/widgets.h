#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app/gui_context.h"
#include "app/platform/fonts/font_book.h"
#include "app/widgets/palette.h"

namespace kw {

// Layout and drawing pieces every card uses, on ImGui's current window and
// cursor. Sizes are in points. Between two items ImGui's item spacing (8
// across, 3 down) applies; every explicit space comes on top of it.

// Built with named fields; the rest keep these defaults.
struct TextStyle {
  float size = kBodyTextSize;
  FontFamily family = FontFamily::Proportional;
  std::optional<Rgb> color = std::nullopt;  // own colour; wins over `strong`
  bool strong = false;  // without an own colour: BLACK instead of TEXT_DARK
  bool wrap = true;     // wrap at the region's right edge (false inside rows)
};

// The colour a text is drawn in.
Rgb text_color(const TextStyle& style);

// The width of the region from the cursor to its right edge.
float available_width();

// The size `text` takes in `style`; wrapped at `wrap_width` when > 0.
ImVec2 text_size(GuiContext& gui, std::string_view text, const TextStyle& style,
                 float wrap_width = 0.0f);

// A label at the cursor.
void label(GuiContext& gui, std::string_view text, const TextStyle& style = {});

// Vertical space in a top-down area.
void add_space(float points);

// Narrows the region's right edge (absolute x) for its lifetime: available
// width and wrapping follow it.
class RegionScope {
 public:
  explicit RegionScope(float right);
  ~RegionScope();
  RegionScope(const RegionScope&) = delete;
  RegionScope& operator=(const RegionScope&) = delete;

 private:
  ImGuiWindow* window_;
  float content_right_;
  float work_right_;
};

struct FrameStyle {
  ImVec2 margin{0.0f, 0.0f};  // inner margin, per side
  float rounding = 0.0f;
  Rgb fill = WHITE;
  std::optional<Rgb> stroke;  // 1 point
  bool stretch = true;        // take the whole available width
  ImVec2 min_content{0.0f, 0.0f};
};

// A filled frame around the content drawn during its lifetime; the content
// is laid out top-down from the frame's top-left inner corner.
class Frame {
 public:
  Frame(GuiContext& gui, const FrameStyle& style);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

 private:
  GuiContext& gui_;
  FrameStyle style_;
  ImVec2 start_;
  float outer_width_;
  ImDrawListSplitter splitter_;
  std::optional<RegionScope> region_;
};

// The frame of every card: margin 18, radius 16, WHITE, 1-point CARD_BORDER,
// spanning the whole width available.
FrameStyle card_frame_style();

template <typename Content>
void card_frame(GuiContext& gui, Content&& content) {
  Frame frame(gui, card_frame_style());
  content();
}

// A card's heading: title 18 points TEXT_DARK strong, subtitle 12 points TEXT_MUTED.
void draw_section_header(GuiContext& gui, std::string_view title, std::string_view subtitle);
ImVec2 section_header_size(GuiContext& gui, std::string_view title, std::string_view subtitle);

// The box of an empty list: SURFACE_SOFT, margin 12, radius 12, full width;
// the title TEXT_DARK strong at body size, the hint TEXT_MUTED small.
void draw_empty_state(GuiContext& gui, std::string_view title, std::string_view hint);

// Card buttons: radius 9, a fill that keeps its colour on hover and press.
struct ButtonLook {
  Rgb fill = WHITE;
  Rgb text = TEXT_DARK;
  std::optional<Rgb> stroke;  // 1 point
  ImVec2 min_size{0.0f, 0.0f};
  float rounding = 9.0f;
};
// Plain: WHITE, TEXT_DARK label, CARD_BORDER outline.
ButtonLook plain_button(ImVec2 min_size = {0.0f, 0.0f});
// Coloured: `fill` with a WHITE label, no outline of its own.
ButtonLook coloured_button(Rgb fill, ImVec2 min_size = {0.0f, 0.0f});

ImVec2 card_button_size(GuiContext& gui, std::string_view text, const ButtonLook& look);
// True in the frame in which the button is clicked (ImGui reports it at the
// release). The label is the button's ID within ImGui's ID stack: push an ID
// (ImGui::PushID) around each row whose button labels repeat.
bool card_button(GuiContext& gui, std::string_view text, const ButtonLook& look);

// ImGui's own button look (neutral grey, TEXT_DARK caption).
ImVec2 default_button_size(GuiContext& gui, std::string_view text);
bool default_button(GuiContext& gui, std::string_view text);

// An image at the cursor, drawn for premultiplied alpha.
void premultiplied_image(GuiContext& gui, ImTextureID texture, ImVec2 size);
// An image at the cursor, drawn as ImGui draws images (straight alpha).
void image(GuiContext& gui, ImTextureID texture, ImVec2 size);

// Clips what is drawn during its lifetime at `right` (absolute x), within
// the clipping already in force.
class ClipRightScope {
 public:
  explicit ClipRightScope(float right);
  ~ClipRightScope();
  ClipRightScope(const ClipRightScope&) = delete;
  ClipRightScope& operator=(const ClipRightScope&) = delete;
};

// A left-to-right row of known height whose items are centred vertically.
// Before drawing each item, place it: from the left edge onwards, or from the
// region's right edge inwards (the first placed right sits at the right edge).
// The row ends, and the cursor moves below it, when the object goes.
class Row {
 public:
  explicit Row(float height);
  ~Row();
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  void place_left(ImVec2 size);
  void place_right(ImVec2 size);
  void space(float points) { left_ += points; }
  float remaining_width() const { return right_ - left_; }
  // Where left-placed items must end to keep clear of a right-placed item of
  // this width, with the item spacing between (absolute x).
  float left_limit(float right_item_width) const { return right_ - right_item_width - spacing_; }

 private:
  ImVec2 top_;
  float height_;
  float left_;
  float right_;
  float spacing_;
};

// A row holding a name and its detail text at the left, on one line that
// ends where the row's right item begins, however long they are.
// `draw_right(row)` places and draws that item, of size `right_item`.
template <typename DrawRight>
void name_and_detail_row(GuiContext& gui, std::string_view name, const TextStyle& name_style,
                         std::string_view detail, const TextStyle& detail_style, ImVec2 right_item,
                         DrawRight&& draw_right) {
  const ImVec2 name_size = text_size(gui, name, name_style);
  const ImVec2 detail_size = text_size(gui, detail, detail_style);
  Row row(std::max({name_size.y, detail_size.y, right_item.y}));
  {
    ClipRightScope clip(row.left_limit(right_item.x));
    row.place_left(name_size);
    label(gui, name, name_style);
    row.place_left(detail_size);
    label(gui, detail, detail_style);
  }
  draw_right(row);
}

// A card button placed in a row from the right edge inwards.
struct RowButton {
  std::string_view text;
  ButtonLook look;
};

// The width the buttons take together, item spacing between them.
float row_buttons_width(GuiContext& gui, std::span<const RowButton> buttons);
// The height of the tallest button.
float row_buttons_height(GuiContext& gui, std::span<const RowButton> buttons);

// Places and draws the buttons from the row's right edge inwards, so the first
// sits at the edge; returns the index of the one clicked in this frame.
std::optional<std::size_t> place_buttons_right(GuiContext& gui, Row& row, std::span<const RowButton> buttons);

// A card's heading with buttons beside it: the heading on the left, the
// buttons from the right edge inwards, all centred vertically in one row.
std::optional<std::size_t> draw_section_header_row(GuiContext& gui, std::string_view title,
                                                   std::string_view subtitle,
                                                   std::span<const RowButton> buttons);

// Height of one line of text in `style`.
float line_height(GuiContext& gui, const TextStyle& style);

}  // namespace kw
