/*
 * Draws the recent-files card and opens the hub's download folder. The card shows up to
 * kRecentFilesShown rows of path and human-readable size, plus a count of the rest. Only when the
 * pairing names a download folder does it show a button that starts the opener without waiting.
 * opener_argument rewrites a folder beginning with '-' before it reaches the opener's arguments.
 */
#include "app/cards/recent_files_card.h"

#include <algorithm>

#include "app/text/human_size.h"
#include "app/widgets/buttons.h"
#include "app/widgets/card_chrome.h"
#include "app/widgets/labels.h"
#include "app/widgets/layout_scopes.h"
#include "common/child_process.h"

namespace kw {

namespace {

const TextStyle kPathStyle{.size = kBodyTextSize, .wrap = false};
const TextStyle kSizeStyle{.size = kSmallTextSize, .color = TEXT_MUTED, .wrap = false};
const TextStyle kMoreStyle{.size = kSmallTextSize, .color = TEXT_MUTED};

}  // namespace

bool offers_download_folder(const std::optional<Pairing>& pairing) {
  return pairing.has_value() && !pairing->downloadDir.empty();
}

std::string opener_argument(std::string_view download_dir) {
  std::string argument;
  // A leading '-' gets "./" in front, so "-dl" becomes "./-dl". An empty folder stays empty, but
  // offers_download_folder keeps empty folders from reaching the button.
  if (!download_dir.empty() && download_dir.front() == '-') argument = "./";
  argument += download_dir;
  return argument;
}

void open_download_folder(const std::string& download_dir) {
  (void)start_child_without_waiting(kFolderOpener, {opener_argument(download_dir)});
}

void draw_file_size(GuiContext& gui, const FileEntry& file) {
  label(gui, human_size(file.size), kSizeStyle);
}

void draw_file_row(GuiContext& gui, const FileEntry& file) {
  std::string size_text = human_size(file.size);
  ImVec2 path = text_size(gui, file.path, kPathStyle);
  ImVec2 size = text_size(gui, size_text, kSizeStyle);
  // The row is as tall as the taller of the path and size texts, which use different text sizes.
  Row row(std::max(path.y, size.y));
  row.place_left(path);
  label(gui, file.path, kPathStyle);
  row.place_right(size);
  draw_file_size(gui, file);
}

void draw_recent_files_card(GuiContext& gui, const std::vector<FileEntry>& files,
                            const std::optional<Pairing>& pairing) {
  ImGui::PushID("recent-files-card");
  card_frame(gui, [&] {
    draw_section_header(gui, kRecentFilesTitle, kRecentFilesSubtitle);
    add_space(8.0f);
    if (files.empty()) {
      draw_empty_state(gui, kNoFilesTitle, kNoFilesHint);
    } else {
      std::size_t shown = shown_file_count(files.size());
      for (std::size_t i = 0; i < shown; ++i) draw_file_row(gui, files[i]);
      if (auto more = more_files_line(files.size())) label(gui, *more, kMoreStyle);
    }
    if (offers_download_folder(pairing)) {
      add_space(8.0f);
      if (card_button(gui, kOpenDownloadFolder, plain_button())) open_download_folder(pairing->downloadDir);
    }
  });
  ImGui::PopID();
}

}  // namespace kw
