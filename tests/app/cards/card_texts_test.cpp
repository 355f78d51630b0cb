/*
 * Checks the plain-text lines that the inbox and pairing cards show, with no window involved. Each
 * case builds its input directly and compares the result with the exact expected string. Summary
 * cases also check the optional "+ N more" line, and file cases check how an optional path is
 * used.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/cards/inbox_texts.h"
#include "app/cards/pairing_texts.h"

namespace kw {
namespace {

// Makes n files named "f0", "f1", … with size i and no path. The sizes are never summed: the
// summary takes the session's own total.
std::vector<FileMeta> files(std::size_t n) {
  std::vector<FileMeta> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(FileMeta{"f" + std::to_string(i), i, std::nullopt});
  return out;
}

// The count uses "file" only for exactly one file. Sizes use 1024 steps with one decimal, so 1280
// B shows as "1.2 KB". The cases expect four files listed and the rest counted: 5 files give "+ 1
// more" and 12 give "+ 8 more".
TEST(SessionTexts, SummaryCountsEveryFileAndShowsTheHubsTotal) {
  struct Case {
    std::size_t files;
    std::uint64_t total;
    const char* summary;
    std::optional<std::string> more;
  } cases[] = {
      {0, 0, "wants to send 0 files \u00b7 0 B", std::nullopt},
      {1, 1023, "wants to send 1 file \u00b7 1023 B", std::nullopt},
      {2, 1024, "wants to send 2 files \u00b7 1.0 KB", std::nullopt},
      {4, 1536, "wants to send 4 files \u00b7 1.5 KB", std::nullopt},
      {5, 1048576, "wants to send 5 files \u00b7 1.0 MB", "+ 1 more"},
      {12, 1280, "wants to send 12 files \u00b7 1.2 KB", "+ 8 more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    Session s{"id", "Phone", files(c.files), c.total};
    EXPECT_EQ(session_summary_line(s), c.summary);
    EXPECT_EQ(session_more_line(s), c.more);
  }
}

// A present path replaces the name, even when the path is empty. Neither value is trimmed.
TEST(SessionTexts, FileLineShowsThePathWhenPresentEvenEmpty) {
  struct Case {
    FileMeta file;
    const char* line;
  } cases[] = {
      {{"a.txt", 10, std::nullopt}, "\u2022 a.txt  \u00b7  10 B"},
      {{"a.txt", 20, std::string("photos/a.txt")}, "\u2022 photos/a.txt  \u00b7  20 B"},
      {{"a.txt", 1536, std::string("")}, "\u2022   \u00b7  1.5 KB"},
      {{"", 0, std::nullopt}, "\u2022   \u00b7  0 B"},
      {{" x ", 0, std::string(" p ")}, "\u2022  p   \u00b7  0 B"},
  };
  for (const auto& c : cases) EXPECT_EQ(session_file_line(c.file), c.line);
}

// Fields are joined as they stand, so empty ones still keep the " · " separator.
TEST(PairingTexts, DeviceLineIsNameDotPlatformUntrimmed) {
  EXPECT_EQ(pairing_device_line(Pairing{"Desk", "linux", "1", "u", "d"}), "Desk \u00b7 linux");
  EXPECT_EQ(pairing_device_line(Pairing{"", "", "", "", ""}), " \u00b7 ");
  EXPECT_EQ(pairing_device_line(Pairing{" a ", "b ", "", "", ""}), " a  \u00b7 b ");
}

}  // namespace
}  // namespace kw
