#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cards/recent_files_texts.h"
#include "app/gui_context.h"
#include "hub/records.h"

namespace kw {

inline constexpr const char* kFolderOpener = "xdg-open";

// The button shows when the hub offers a pairing with a download folder.
bool offers_download_folder(const std::optional<Pairing>& pairing);
// The opener's one argument: the folder as the hub sent it. A relative
// folder starting with "-" gets "./" in front, the same folder, so that the
// opener cannot take it for an option.
std::string opener_argument(std::string_view download_dir);
// Starts the opener on the folder and does not wait; a failed start is ignored.
void open_download_folder(const std::string& download_dir);

// The whole card: heading, up to ten file rows or the empty state, the
// "more" line, and the folder button.
void draw_recent_files_card(GuiContext& gui, const std::vector<FileEntry>& files,
                            const std::optional<Pairing>& pairing);
// One file: its path at the left, its size at the row's right edge.
void draw_file_row(GuiContext& gui, const FileEntry& file);
void draw_file_size(GuiContext& gui, const FileEntry& file);

}  // namespace kw
