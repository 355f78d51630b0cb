#include "app/cards/recent_files_card.h"

#include <gtest/gtest.h>

#include "app/widgets/buttons.h"
#include "support/card_trace.h"
#include "support/stand_in_programs.h"
#include "support/window_frames.h"

namespace kw {
namespace {

using namespace std::chrono_literals;
using Kind = TraceItem::Kind;

// Entry i is 1023 + i bytes, so entry 0 shows "1023 B" and entry 1 (1024 bytes) shows "1.0 KB".
std::vector<FileEntry> files(int n) {
  std::vector<FileEntry> list;
  for (int i = 0; i < n; ++i) list.push_back({"/home/me/Downloads/file " + std::to_string(i) + ".bin", 1023u + i});
  return list;
}

HubSnapshot snapshot(std::vector<FileEntry> list, std::optional<std::string> download_dir) {
  HubSnapshot s;
  s.files = std::move(list);
  // The folder becomes the pairing's fifth field. Without a folder there is no pairing at all.
  if (download_dir) s.pairing = Pairing{"Desk", "linux", "123456", "kw://pair/1", *download_dir};
  else s.error = kHubUnreachableText;
  return s;
}

TEST(RecentFilesTexts, ShownRowsAndTheMoreLine) {
  struct Case {
    std::size_t total, shown;
    std::optional<std::string> more;
  } cases[] = {{0, 0, {}}, {1, 1, {}}, {10, 10, {}}, {11, 10, "+ 1 more"}, {25, 10, "+ 15 more"}};
  for (const Case& c : cases) {
    EXPECT_EQ(shown_file_count(c.total), c.shown) << c.total;
    EXPECT_EQ(more_files_line(c.total), c.more) << c.total;
  }
}

TEST(RecentFilesTexts, TheButtonNeedsAPairingWithAFolder) {
  EXPECT_FALSE(offers_download_folder(std::nullopt));
  // The folder must be non-empty, and it is not trimmed: a single space still offers the button.
  EXPECT_FALSE(offers_download_folder(Pairing{"a", "b", "c", "d", ""}));
  EXPECT_TRUE(offers_download_folder(Pairing{"a", "b", "c", "d", " "}));
}

TEST(RecentFilesTexts, OpenerArgumentCannotBeAnOption) {
  EXPECT_EQ(opener_argument("/home/me/Down loads"), "/home/me/Down loads");
  EXPECT_EQ(opener_argument("Downloads"), "Downloads");
  // Only a leading dash gets a "./" prefix. Spaces and inner dashes pass unchanged.
  EXPECT_EQ(opener_argument("--help"), "./--help");
  EXPECT_EQ(opener_argument("-x y"), "./-x y");
  EXPECT_EQ(opener_argument("a-b"), "a-b");
}

class RecentFilesCard : public ::testing::Test {
 protected:
  // A missing card fails the test and returns a default item so callers can go on.
  TraceItem card() {
    auto c = test::card_titled(w_.trace(), kRecentFilesTitle);
    EXPECT_TRUE(c);
    return c.value_or(TraceItem{});
  }
  std::vector<TraceItem> buttons() { return test::items_inside(w_.trace(), card(), Kind::Button); }
  std::vector<TraceItem> texts() { return test::items_inside(w_.trace(), card(), Kind::Text); }

  test::WindowFrames w_;
};

// With no files and no pairing, the card holds one inner frame (the empty state) holding both
// texts. That frame sits 3 + 8 points below the subtitle, and the card ends 18 points below it.
TEST_F(RecentFilesCard, NoFilesNoPairing) {
  w_.draw(snapshot({}, std::nullopt));
  TraceItem c = card();
  EXPECT_TRUE(buttons().empty());
  const TraceItem* title = w_.trace().find_text(kRecentFilesTitle);
  const TraceItem* subtitle = w_.trace().find_text(kRecentFilesSubtitle);
  ASSERT_TRUE(title && subtitle);
  EXPECT_FLOAT_EQ(title->size, 18.0f);
  EXPECT_EQ(title->color, TEXT_DARK);
  EXPECT_EQ(subtitle->color, TEXT_MUTED);
  std::vector<TraceItem> frames = test::items_inside(w_.trace(), c, Kind::Frame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_FLOAT_EQ(frames[0].min.y, subtitle->max.y + 3.0f + 8.0f);
  EXPECT_TRUE(test::holds(frames[0], *w_.trace().find_text(kNoFilesTitle)));
  EXPECT_TRUE(test::holds(frames[0], *w_.trace().find_text(kNoFilesHint)));
  EXPECT_FLOAT_EQ(c.max.y, frames[0].max.y + 18.0f);
}

TEST_F(RecentFilesCard, NoFilesWithAFolderShowsTheButtonBelowTheEmptyState) {
  w_.draw(snapshot({}, "/srv/in"));
  std::vector<TraceItem> frames = test::items_inside(w_.trace(), card(), Kind::Frame);
  std::vector<TraceItem> b = buttons();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, kOpenDownloadFolder);
  // The button sits 3 + 8 points below the empty-state frame, at the card's 18-point left margin.
  EXPECT_FLOAT_EQ(b[0].min.y, frames[0].max.y + 3.0f + 8.0f);
  EXPECT_FLOAT_EQ(b[0].min.x, card().min.x + 18.0f);
  EXPECT_EQ(b[0].color, WHITE);
  EXPECT_EQ(b[0].text_color, TEXT_DARK);
  EXPECT_EQ(b[0].stroke, CARD_BORDER);
  EXPECT_FLOAT_EQ(b[0].rounding, 9.0f);
  // No minimum size: the toolkit's own button size for the label.
  ImVec2 natural = card_button_size(w_.ui().gui(), kOpenDownloadFolder, plain_button());
  EXPECT_FLOAT_EQ(b[0].max.x - b[0].min.x, natural.x);
  EXPECT_FLOAT_EQ(b[0].max.y - b[0].min.y, natural.y);
  EXPECT_LT(natural.y, 30.0f);
}

TEST_F(RecentFilesCard, TenRowsThenTheMoreLine) {
  for (int n : {10, 11, 25}) {
    SCOPED_TRACE(n);
    w_.draw(snapshot(files(n), ""));
    TraceItem c = card();
    // The split goes by prefix: "/home/" marks paths, "+ " marks the more line, and " B" or " KB"
    // marks sizes.
    EXPECT_TRUE(buttons().empty());  // an empty folder shows no button
    std::vector<TraceItem> paths, sizes;
    std::optional<TraceItem> more;
    for (const TraceItem& t : texts()) {
      if (t.text.rfind("/home/", 0) == 0) paths.push_back(t);
      else if (t.text.rfind("+ ", 0) == 0) more = t;
      else if (t.text.find(" B") != std::string::npos || t.text.find(" KB") != std::string::npos) sizes.push_back(t);
    }
    ASSERT_EQ(paths.size(), 10u);
    ASSERT_EQ(sizes.size(), 10u);
    const TraceItem* subtitle = w_.trace().find_text(kRecentFilesSubtitle);
    EXPECT_FLOAT_EQ(paths[0].min.y, subtitle->max.y + 3.0f + 8.0f);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(paths[i].text, "/home/me/Downloads/file " + std::to_string(i) + ".bin");
      EXPECT_EQ(paths[i].color, TEXT_DARK);
      EXPECT_FLOAT_EQ(paths[i].size, kBodyTextSize);
      EXPECT_FLOAT_EQ(paths[i].min.x, c.min.x + 18.0f);
      EXPECT_EQ(sizes[i].color, TEXT_MUTED);
      EXPECT_FLOAT_EQ(sizes[i].size, kSmallTextSize);
      // Sizes are right-aligned to the card's right margin, while paths start at the left margin.
      EXPECT_FLOAT_EQ(sizes[i].max.x, c.max.x - 18.0f);
      // Rows stack with only the 3-point item spacing. NEAR allows for half-point line rounding.
      if (i > 0) EXPECT_NEAR(paths[i].min.y, paths[i - 1].max.y + 3.0f, 0.5f);
    }
    EXPECT_EQ(sizes[0].text, "1023 B");
    EXPECT_EQ(sizes[1].text, "1.0 KB");
    if (n == 10) {
      EXPECT_FALSE(more);
    } else {
      ASSERT_TRUE(more);
      EXPECT_EQ(more->text, "+ " + std::to_string(n - 10) + " more");
      EXPECT_EQ(more->color, TEXT_MUTED);
      EXPECT_FLOAT_EQ(more->size, kSmallTextSize);
      // The more line follows the tenth row with no extra gap.
      EXPECT_NEAR(more->min.y, paths[9].max.y + 3.0f, 0.5f);
    }
  }
}

TEST_F(RecentFilesCard, LongPathStaysOnOneLine) {
  std::string path = "/" + std::string(400, 'p');
  w_.draw(snapshot({{path, 5}}, std::nullopt));
  const TraceItem* label = w_.trace().find_text(path);
  ASSERT_TRUE(label);
  EXPECT_FLOAT_EQ(label->max.y - label->min.y, kBodyTextSize);
  // 764 is the 800-point card less two 18-point margins. The path runs past it on one body-size
  // line instead of wrapping.
  EXPECT_GT(label->max.x - label->min.x, 764.0f);
}

TEST_F(RecentFilesCard, TheFourListCardsInOrderThenTheFooter) {
  w_.draw(snapshot(files(3), "/srv/in"));
  // The three other list cards come first, each 800 wide. Neighbours are 3 + 12 points apart, and
  // the footer is 3 + 16 below the last card.
  const char* titles[] = {"Shared clipboard", "Your devices", "Notifications", kRecentFilesTitle};
  std::vector<TraceItem> cards;
  for (const char* title : titles) {
    auto c = test::card_titled(w_.trace(), title);
    ASSERT_TRUE(c) << title;
    EXPECT_FLOAT_EQ(c->max.x - c->min.x, 800.0f);
    cards.push_back(*c);
  }
  for (std::size_t i = 1; i < cards.size(); ++i) EXPECT_FLOAT_EQ(cards[i].min.y, cards[i - 1].max.y + 3.0f + 12.0f);
  const TraceItem* footer = w_.trace().find_text("KestorWillow 1.0.0 \u00b7 Local network only");
  ASSERT_TRUE(footer);
  EXPECT_FLOAT_EQ(footer->min.y, cards.back().max.y + 3.0f + 16.0f);
  // The recent files card is the last card frame in the trace.
  EXPECT_EQ(test::card_frames(w_.trace()).back().min.y, cards.back().min.y);
}

class OpenDownloadFolder : public RecentFilesCard {
 protected:
  std::vector<std::string> click_and_record(const std::string& folder) {
    std::filesystem::path part = programs_.root() / "args.part";
    std::filesystem::path record = programs_.root() / "args";
    programs_.add("xdg-open", test::record_args_to(part) + "mv " + test::sh_quote(part.string()) + " " +
                                  test::sh_quote(record.string()) + "\n");
    w_.draw(snapshot(files(2), folder));
    w_.click(buttons().at(0));
    EXPECT_FALSE(w_.app().toast);
    // The test waits for the record instead of reading it as soon as the click returns.
    EXPECT_TRUE(test::wait_for_file(record));
    return test::recorded_args(record);
  }

  test::StandInPrograms programs_;
};

// Spaces, "$", ";" and backquotes reach the opener unchanged as a single argument, so the shell
// expands nothing.
TEST_F(OpenDownloadFolder, PassesTheFolderAsItsOneArgument) {
  EXPECT_EQ(click_and_record("/home/me/My Downloads/$HOME;`x`"),
            (std::vector<std::string>{"/home/me/My Downloads/$HOME;`x`"}));
}

TEST_F(OpenDownloadFolder, AFolderStartingWithADashIsNotAnOption) {
  EXPECT_EQ(click_and_record("--help"), (std::vector<std::string>{"./--help"}));
}

// With no opener under bin, the click shows no toast and the next frame still draws the empty
// state.
TEST_F(OpenDownloadFolder, WithoutAnOpenerNothingHappens) {
  ASSERT_TRUE(std::filesystem::is_empty(programs_.bin()));
  w_.draw(snapshot({}, "/srv/in"));
  w_.click(buttons().at(0));
  EXPECT_FALSE(w_.app().toast);
  w_.frame();
  EXPECT_TRUE(w_.trace().find_text(kNoFilesTitle));
}

}  // namespace
}  // namespace kw
