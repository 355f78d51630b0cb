/*
 * Draws the shared-clipboard card and runs its three actions. draw_clipboard_card lays out the
 * header row through draw_clipboard_header, whose right edge gets the Clear, Copy and Send current
 * buttons; the index of the clicked button picks the action. Clear and Send current hand a hub
 * request to a detached worker and set their toast at once, without waiting for the result, while
 * Copy writes the shown entry straight into the local clipboard. Under the header, an info line
 * joins a head cached per entry with an age suffix rebuilt each frame from wall_clock_ms, and then
 * the text box follows.
 */
#include "app/cards/clipboard_card.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/desktop_app.h"
#include "app/platform/clipboard/system_clipboard.h"
#include "app/toast.h"
#include "app/widgets/buttons.h"
#include "app/widgets/card_chrome.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"
#include "common/spawn_thread.h"
#include "hub/hub_requests.h"
#include "hub/hub_urls.h"

namespace kw {

namespace {

const ImVec2 kSmallButton{64.0f, 30.0f};
const ImVec2 kSendButton{124.0f, 30.0f};
const TextStyle kInfoStyle{.size = kSmallTextSize, .color = TEXT_MUTED};
const TextStyle kClipboardTextStyle{.size = 13.0f, .family = FontFamily::Monospace};

ButtonLook clear_look() { return plain_button(kSmallButton); }
ButtonLook copy_look() { return plain_button(kSmallButton); }
ButtonLook send_look() { return coloured_button(ACCENT, kSendButton); }

// From the right edge inwards: Clear, Copy, Send current.
const RowButton kClipboardButtons[] = {
    {kClearClipboardButton, clear_look()},
    {kCopyClipboardButton, copy_look()},
    {kSendClipboardButton, send_look()},
};

// The entry's text in a soft box as small as the text, scrolling once the
// text is taller than 110 points.
void draw_clipboard_text_box(GuiContext& gui, const std::string& text) {
  FrameStyle style;
  style.margin = ImVec2(12.0f, 12.0f);
  style.rounding = 10.0f;
  style.fill = SURFACE_SOFT;
  style.stretch = false;
  Frame frame(gui, style);

  // At least one point wide, so text_size is never asked to wrap into zero or negative room.
  float room = std::max(available_width(), 1.0f);
  ImVec2 size = text_size(gui, text, kClipboardTextStyle, room);
  float scrollbar = 0.0f;
  // Text taller than the cap gets a scrollbar, so it is measured again at the narrower width; with
  // room 300, wrapping uses 300 minus the scrollbar size, and the area is capped at 110 points
  // tall.
  if (size.y > kClipboardTextMaxHeight) {
    scrollbar = ImGui::GetStyle().ScrollbarSize;
    size = text_size(gui, text, kClipboardTextStyle, std::max(room - scrollbar, 1.0f));
  }
  // One point of slack so the text wraps inside the area exactly as measured.
  ImVec2 area(std::min(room, std::ceil(size.x) + 1.0f + scrollbar), std::min(size.y, kClipboardTextMaxHeight));
  // No padding and a transparent background, so the child shows only the frame's soft fill and the
  // text sits exactly where it was measured.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  if (ImGui::BeginChild("##clipboard-text", area, false, ImGuiWindowFlags_None)) {
    label(gui, text, kClipboardTextStyle);
  }
  // EndChild is called whether or not BeginChild returned true, as Dear ImGui requires, and the
  // style pushes are undone after it.
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
}

}  // namespace

std::optional<std::uint64_t> wall_clock_ms() {
  using namespace std::chrono;
  auto since = system_clock::now().time_since_epoch();
  if (since.count() < 0) return std::nullopt;
  // Whole seconds and the nanosecond remainder are taken apart, so the result is truncated to the
  // millisecond: 12.3459 s gives 12000 + 345 = 12345.
  auto secs = duration_cast<seconds>(since);
  auto nanos = duration_cast<nanoseconds>(since - secs);
  return static_cast<std::uint64_t>(secs.count()) * 1000u + static_cast<std::uint64_t>(nanos.count()) / 1000000u;
}

void clear_shared_clipboard(DesktopApp& app) {
  spawn_detached([url = clipboard_url(app.hub_url)] { delete_request_worker(url); });
  set_toast(app, kClipboardClearedToast);
}

void copy_entry_to_clipboard(DesktopApp& app, SystemClipboard* clipboard, const ClipboardEntry& entry) {
  // A null clipboard and a failed write both end in the same "cannot access" toast.
  bool written = clipboard != nullptr && clipboard->write_text(entry.text);
  set_toast(app, written ? kCopiedToast : kNoLocalClipboardToast);
}

void send_current_clipboard(DesktopApp& app, SystemClipboard* clipboard) {
  std::optional<std::string> text;
  if (clipboard != nullptr) text = clipboard->read_text();
  // A clipboard that cannot be read and one that is empty are treated alike: nothing is sent.
  if (!text || text->empty()) {
    set_toast(app, kLocalClipboardEmptyToast);
    return;
  }
  // The worker gets its own text and its own copy of the hub URL, so nothing it reads belongs to
  // this frame.
  spawn_detached([text = std::move(*text), base = app.hub_url] { post_clipboard_text_worker(text, base); });
  set_toast(app, kClipboardSentToast);
}

void draw_clipboard_buttons(GuiContext& gui, Row& row, DesktopApp& app, const ClipboardEntry& entry) {
  std::optional<std::size_t> clicked = place_buttons_right(gui, row, kClipboardButtons);
  if (!clicked) return;
  // The indices follow kClipboardButtons: 0 is Clear, 1 is Copy, and any other index is Send
  // current.
  switch (*clicked) {
    case 0: clear_shared_clipboard(app); break;
    case 1: copy_entry_to_clipboard(app, gui.clipboard, entry); break;
    default: send_current_clipboard(app, gui.clipboard); break;
  }
}

void draw_clipboard_header(GuiContext& gui, DesktopApp& app, const ClipboardEntry& entry) {
  ImVec2 heading = section_header_size(gui, kClipboardTitle, kClipboardSubtitle);
  // The row is as tall as the taller of the heading and the buttons, so neither one is cut short.
  Row row(std::max(heading.y, row_buttons_height(gui, kClipboardButtons)));
  row.place_left(heading);
  draw_section_header(gui, kClipboardTitle, kClipboardSubtitle);
  draw_clipboard_buttons(gui, row, app, entry);
}

void draw_clipboard_card(GuiContext& gui, DesktopApp& app, const ClipboardEntry& entry) {
  // Read once, before drawing, so the whole card uses one time for the age.
  std::optional<std::uint64_t> now = wall_clock_ms();
  ImGui::PushID("clipboard-card");
  card_frame(gui, [&] {
    draw_clipboard_header(gui, app, entry);
    add_space(8.0f);
    if (entry.text.empty()) {
      draw_empty_state(gui, kNoClipboardTitle, kNoClipboardHint);
      return;
    }
    // The head counts every character of the text: made once per entry.
    const std::string& head = gui.composed_texts.get("clipboard-info-head", {entry.source, entry.text},
                                                     [&] { return clipboard_info_head(entry); });
    // The suffix changes as time passes, so it is built every frame; the joined line is cached on
    // the head and the suffix.
    const std::string suffix = clipboard_age_suffix(entry, now);
    label(gui, gui.composed_texts.get("clipboard-info", {head, suffix}, [&] { return head + suffix; }),
          kInfoStyle);
    draw_clipboard_text_box(gui, entry.text);
  });
  ImGui::PopID();
}

}  // namespace kw
