#pragma once

namespace kw {

// The long lists (sessions, trusted devices) draw only the rows near the
// view; a row away from it only keeps its place, so the column's height and
// the scroll bar are what they would be with every row drawn, and a frame
// costs about the same whatever the length of the list.

// Whether a row `height` tall at the cursor is to be drawn: it overlaps the
// window's visible part widened by one view height above and below, so that
// keyboard navigation still finds the next row and scrolls it into view.
bool row_near_view(float height);

// Keeps the place of a row that is not drawn: the region's width, `height`
// tall, followed by the item spacing as a drawn row would be.
void keep_row_place(float height);

}  // namespace kw
