/*
 * Draws the inbox of sessions waiting for a decision and starts the Accept or Decline for each.
 * For every session, session_frame_height measures the frame the way draw_inbox_card draws it: the
 * summary row beside its buttons, 8 points, then up to four file lines and a "+ n more" line. This
 * lets rows far from the view be skipped while keeping their space. The summary wraps at the width
 * left of the buttons, and file lines are cached per session index and file, so measuring and
 * drawing share one string. A click posts the action from a detached worker without waiting.
 */
#include "app/cards/inbox_card.h"

#include <algorithm>

#include "app/cards/inbox_texts.h"
#include "app/widgets/buttons.h"
#include "app/widgets/card_chrome.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"
#include "app/widgets/list_rows.h"
#include "common/spawn_thread.h"
#include "hub/hub_requests.h"
#include "hub/hub_urls.h"

namespace kw {

namespace {

const ImVec2 kSessionButtonMin{78.0f, 32.0f};

const TextStyle kSenderStyle{.size = 16.0f, .color = TEXT_DARK, .strong = true};
const TextStyle kSummaryStyle{.size = kSmallTextSize, .color = TEXT_MUTED};
const TextStyle kFileLineStyle{.size = 13.0f, .color = TEXT_MUTED};
const TextStyle kMoreStyle{.size = 12.0f, .color = TEXT_MUTED};

ButtonLook decline_look() { return plain_button(kSessionButtonMin); }
ButtonLook accept_look() { return coloured_button(SUCCESS_FG, kSessionButtonMin); }

FrameStyle session_frame_style() {
  FrameStyle style;
  style.margin = ImVec2(12.0f, 12.0f);
  style.rounding = 12.0f;
  style.fill = SESSION_BG;
  style.stretch = true;
  return style;
}

const RowButton kSessionButtons[] = {{kDeclineLabel, decline_look()}, {kAcceptLabel, accept_look()}};

ImVec2 session_summary_size(GuiContext& gui, const Session& session, float width) {
  ImVec2 a = text_size(gui, session.sender, kSenderStyle, width);
  ImVec2 b = text_size(gui, session_summary_line(session), kSummaryStyle, width);
  // The sender sits above the summary with the item spacing between them: heights 20 and 16 with
  // spacing 4 give 40, and the width is that of the wider line.
  return ImVec2(std::max(a.x, b.x), a.y + ImGui::GetStyle().ItemSpacing.y + b.y);
}

// Where the summary wraps (its width), before the buttons instead of under them.
float session_summary_width(GuiContext& gui, float row_width) {
  // A 400-point row with 170 points of buttons and a spacing of 8 leaves the summary 222 points.
  return row_width - row_buttons_width(gui, kSessionButtons) - ImGui::GetStyle().ItemSpacing.x;
}

float session_row_height(GuiContext& gui, ImVec2 summary) {
  return std::max(summary.y, row_buttons_height(gui, kSessionButtons));
}

// File line `f` of session `index`, kept from frame to frame while the file
// is the same (a long name is compared, not put together again).
const std::string& file_line(GuiContext& gui, std::size_t index, std::size_t f, const FileMeta& file) {
  // The size is part of the cache key, so a file whose size changes gets a new line.
  const std::string size = std::to_string(file.size);
  // The "path" or "name" marker keeps apart a path and a name that have the same text.
  return gui.composed_texts.get("file/" + std::to_string(index) + "/" + std::to_string(f),
                                {file.path ? *file.path : file.name, file.path ? "path" : "name", size},
                                [&] { return session_file_line(file); });
}

// The height of session `index`'s frame `width` wide, as drawn: the row, 8
// points, then each line below with the item spacing before it.
float session_frame_height(GuiContext& gui, std::size_t index, const Session& session, float width) {
  const FrameStyle style = session_frame_style();
  // The width the frame leaves its content after both margins, so lines wrap here as they will
  // when drawn.
  const float inner = width - 2 * style.margin.x;
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  ImVec2 summary = session_summary_size(gui, session, session_summary_width(gui, inner));
  float content = session_row_height(gui, summary) + 8.0f;
  std::size_t listed = std::min(session.files.size(), kListedSessionFiles);
  for (std::size_t f = 0; f < listed; ++f) {
    content += spacing + text_size(gui, file_line(gui, index, f, session.files[f]), kFileLineStyle, inner).y;
  }
  if (auto more = session_more_line(session)) content += spacing + text_size(gui, *more, kMoreStyle, inner).y;
  return content + 2 * style.margin.y;
}

}  // namespace

void start_session_action(const std::string& hub_url, const Session& session, std::string_view action) {
  // Without an id the path would name the sessions collection itself.
  if (session.sessionId.empty()) return;
  std::string url = session_action_url(hub_url, session.sessionId, action);
  spawn_detached([url = std::move(url)] { post_without_body_worker(url); });
}

void draw_session_summary(GuiContext& gui, const Session& session) {
  ImGui::BeginGroup();
  label(gui, session.sender, kSenderStyle);
  label(gui, session_summary_line(session), kSummaryStyle);
  ImGui::EndGroup();
}

void draw_session_buttons(GuiContext& gui, Row& row, const std::string& hub_url, const Session& session) {
  std::optional<std::size_t> clicked = place_buttons_right(gui, row, kSessionButtons);
  // Index 0 is Decline and any other index is Accept, in the order of kSessionButtons.
  if (clicked) start_session_action(hub_url, session, *clicked == 0 ? "decline" : "accept");
}

void draw_session_row(GuiContext& gui, const Session& session, const std::string& hub_url) {
  float start_x = ImGui::GetCursorScreenPos().x;
  // The summary's right edge stops short of the buttons, and RegionScope keeps the wrapping to
  // that edge so the text breaks before them.
  float summary_right = start_x + session_summary_width(gui, available_width());
  ImVec2 summary = session_summary_size(gui, session, summary_right - start_x);
  Row row(session_row_height(gui, summary));
  row.place_left(summary);
  {
    RegionScope region(summary_right);
    draw_session_summary(gui, session);
  }
  draw_session_buttons(gui, row, hub_url, session);
}

void draw_inbox_card(GuiContext& gui, const std::vector<Session>& sessions, const std::string& hub_url) {
  ImGui::PushID("inbox-card");
  card_frame(gui, [&] {
    draw_section_header(gui, kInboxTitle, kInboxSubtitle);
    add_space(10.0f);
    if (sessions.empty()) {
      draw_empty_state(gui, kNoSessionsTitle, kNoSessionsHint);
      return;
    }
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      const Session& session = sessions[i];
      // Measured at the current width, the same width the frame will get when drawn.
      const float height = session_frame_height(gui, i, session, available_width());
      if (!row_near_view(height)) {
        keep_row_place(height);
        add_space(10.0f);
        continue;
      }
      // The buttons' labels repeat from row to row. The session's id keeps a
      // press and its release on the same session when a poll reorders the
      // list in between; the index separates repeated ids.
      ImGui::PushID(static_cast<int>(i));
      ImGui::PushID(session.sessionId.data(), session.sessionId.data() + session.sessionId.size());
      {
        Frame frame(gui, session_frame_style());
        draw_session_row(gui, session, hub_url);
        // The same order and spacing that session_frame_height measures; the two must stay in step
        // or skipped rows take the wrong height.
        add_space(8.0f);
        std::size_t listed = std::min(session.files.size(), kListedSessionFiles);
        for (std::size_t f = 0; f < listed; ++f) label(gui, file_line(gui, i, f, session.files[f]), kFileLineStyle);
        if (auto more = session_more_line(session)) label(gui, *more, kMoreStyle);
      }
      ImGui::PopID();
      ImGui::PopID();
      add_space(10.0f);
    }
  });
  ImGui::PopID();
}

}  // namespace kw
