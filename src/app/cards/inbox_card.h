#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/gui_context.h"
#include "hub/records.h"

namespace kw {

class Row;

// The sessions waiting for a decision, each with "Accept" and "Decline".
void draw_inbox_card(GuiContext& gui, const std::vector<Session>& sessions, const std::string& hub_url);

// One session's row: the summary on the left, the buttons at the right edge.
void draw_session_row(GuiContext& gui, const Session& session, const std::string& hub_url);

// The sender and "wants to send …".
void draw_session_summary(GuiContext& gui, const Session& session);

// "Decline" at the right edge, "Accept" to its left; each click starts one
// POST to the session's action URL on its own thread.
void draw_session_buttons(GuiContext& gui, Row& row, const std::string& hub_url, const Session& session);

// The POST a click on the session's "accept" or "decline" starts.
void start_session_action(const std::string& hub_url, const Session& session, std::string_view action);

}  // namespace kw
