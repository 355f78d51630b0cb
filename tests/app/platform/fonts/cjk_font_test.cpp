/*
 * Tests the font fallback pieces. first_regular_file returns the first path in a list that is a
 * regular file or a link to one. install_fonts loads that file into a FontBook and stops at the
 * first regular file even when it is no usable font. read_whole_file returns every byte whatever
 * size the file reports. FontPaths gives each test its own temporary directory and four candidate
 * paths, none created until a test writes them. The CjkFallback and FontBook tests drive a
 * headless UI frame by frame to see which glyphs and sizes each atlas rebuild bakes.
 */
#include "app/platform/fonts/cjk_font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/desktop_app.h"
#include "app/platform/embedded_assets.h"
#include "app/platform/fonts/font_book.h"
#include "app/widgets/labels.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

class FontPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name make the directory unique across parallel runs and tests.
    // remove_all first clears anything a crashed earlier run left there.
    dir_ = fs::temp_directory_path() / ("kw-fonts-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (int i = 0; i < 4; ++i) paths_[i] = (dir_ / ("p" + std::to_string(i))).string();
    // ptrs_ points into the strings of paths_, so it is filled only after paths_ is final;
    // reassigning a string afterwards could move its buffer and leave these pointers dangling.
    for (int i = 0; i < 4; ++i) ptrs_[i] = paths_[i].c_str();
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(int i, const std::string& bytes) { std::ofstream(paths_[i], std::ios::binary) << bytes; }
  // A real font file: the embedded proportional face.
  void write_font(int i) {
    write(i, std::string(reinterpret_cast<const char*>(kw_font_proportional), kw_font_proportional_size));
  }
  // The same four pointers, in order, form the candidate list that first_regular_file and
  // install_fonts search.
  std::span<const char* const> paths() const { return std::span<const char* const>(ptrs_, 4); }

  fs::path dir_;
  std::string paths_[4];
  const char* ptrs_[4];
};

TEST_F(FontPaths, OnlyTheFourthExists) {
  write(3, "x");
  EXPECT_EQ(first_regular_file(paths()), paths_[3]);
}

TEST_F(FontPaths, DirectoryIsPassedOver) {
  fs::create_directories(paths_[0]);
  write(1, "x");
  write(2, "y");
  EXPECT_EQ(first_regular_file(paths()), paths_[1]);
}

// With p0 linking to p2, the link itself is returned, not its target.
TEST_F(FontPaths, SymbolicLinkToARegularFileIsUsed) {
  write(2, "x");
  fs::create_symlink(paths_[2], paths_[0]);
  EXPECT_EQ(first_regular_file(paths()), paths_[0]);
  fs::create_symlink(dir_ / "missing", paths_[1]);  // dangling: passed over
  // Now p0 is absent and p1 is a dangling link, so the search goes on to p2.
  fs::remove(paths_[0]);
  EXPECT_EQ(first_regular_file(paths()), paths_[2]);
}

// p1 is a directory and the others do not exist, so nothing qualifies. install_fonts then reports
// false and adds no fallback.
TEST_F(FontPaths, NoneQualifies) {
  fs::create_directories(paths_[1]);
  EXPECT_EQ(first_regular_file(paths()), std::nullopt);
  FontBook fonts({kw_font_proportional, kw_font_proportional_size}, {kw_font_monospace, kw_font_monospace_size});
  EXPECT_FALSE(install_fonts(fonts, paths()));
  EXPECT_FALSE(fonts.has_fallback());
}

TEST_F(FontPaths, UsableFontIsInstalled) {
  write_font(1);
  FontBook fonts({kw_font_proportional, kw_font_proportional_size}, {kw_font_monospace, kw_font_monospace_size});
  EXPECT_TRUE(install_fonts(fonts, paths()));
  EXPECT_TRUE(fonts.has_fallback());
}

// p0 is a regular file but not a font. The search ends there even though p1 holds a real font.
TEST_F(FontPaths, FirstRegularFileNotAFontStopsTheSearch) {
  write(0, "not a font at all");
  write_font(1);
  FontBook fonts({kw_font_proportional, kw_font_proportional_size}, {kw_font_monospace, kw_font_monospace_size});
  EXPECT_FALSE(install_fonts(fonts, paths()));
  EXPECT_FALSE(fonts.has_fallback());
}

TEST_F(FontPaths, FirstRegularFileUnreadableStopsTheSearch) {
  // A regular file whose reading fails, even for root.
  const char* unreadable = "/proc/self/clear_refs";
  ASSERT_TRUE(fs::is_regular_file(unreadable));
  write_font(1);
  const char* list[] = {unreadable, paths_[1].c_str()};
  // A failed read gives nullptr, which is what makes install_fonts stop at this path.
  EXPECT_EQ(read_whole_file(unreadable), nullptr);
  FontBook fonts({kw_font_proportional, kw_font_proportional_size}, {kw_font_monospace, kw_font_monospace_size});
  EXPECT_FALSE(install_fonts(fonts, list));
}

TEST(ReadWholeFile, ReadsEveryByte) {
  fs::path p = fs::temp_directory_path() / ("kw-read-" + std::to_string(getpid()));
  std::string bytes(200000, '\0');
  // i * 7 wraps modulo 256, so every byte value, zero included, appears many times.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::ofstream(p, std::ios::binary) << bytes;
  auto read = read_whole_file(p.string());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(std::string(read->begin(), read->end()), bytes);
  fs::remove(p);
}

TEST(ReadWholeFile, ReadsFilesOfEverySize) {
  // Empty, smaller than a page, and larger than a few huge pages with a ragged end.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4097}, std::size_t{(5u << 20) + 123}}) {
    fs::path p = fs::temp_directory_path() / ("kw-read-size-" + std::to_string(getpid()));
    std::string bytes(size, '\0');
    // The i >> 9 term changes the pattern every 512 bytes, so a block read twice or out of place
    // does not match by accident.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
    std::ofstream(p, std::ios::binary) << bytes;
    auto read = read_whole_file(p.string());
    // The file is removed before the asserts, so a failing size does not leave it behind in the
    // temporary directory.
    fs::remove(p);
    ASSERT_NE(read, nullptr) << size;
    ASSERT_EQ(read->size(), size);
    EXPECT_TRUE(std::equal(read->begin(), read->end(), reinterpret_cast<const unsigned char*>(bytes.data())))
        << size;
  }
}

TEST(ReadWholeFile, ReadsPastALengthOfZero) {
  // Files that report no length still have bytes to read.
  auto read = read_whole_file("/proc/self/status");
  ASSERT_NE(read, nullptr);
  EXPECT_GT(read->size(), 0u);
  EXPECT_EQ(std::string(read->begin(), read->begin() + 5), "Name:");
}

// The packaged CJK collection, when the machine has it (fonts-noto-cjk).
std::optional<std::string> packaged_cjk() { return first_regular_file(kCjkFontPaths); }

TEST(CjkFallback, OnlyTheCharactersTextsUseAreBakedInTheFontsThatDrawThem) {
  // The test needs the packaged collection and is skipped on machines without it.
  if (!packaged_cjk()) GTEST_SKIP() << "no NotoSansCJK-Regular.ttc on this machine";
  test::HeadlessUi ui;
  ASSERT_TRUE(install_fonts(ui.fonts(), kCjkFontPaths));
  const auto body = [&] {
    ImGui::Begin("t");
    label(ui.gui(), "\xe4\xbd\xa0\xe5\xa5\xbd Lab phone");  // 你好
    label(ui.gui(), "\xe4\xbd\xa0", TextStyle{.size = kHeadingTextSize});
    ImGui::End();
  };
  // Settling with an empty body first lets the start-up builds finish, so the needs_rebuild below
  // comes only from the new characters.
  ui.settle([] {});
  ui.frame(body);
  EXPECT_TRUE(ui.fonts().needs_rebuild());  // the first frame met new characters
  ui.settle(body);
  EXPECT_FALSE(ui.fonts().needs_rebuild());
  ImFont* body_font = ui.fonts().get(FontFamily::Proportional, kBodyTextSize);
  ImFont* heading = ui.fonts().get(FontFamily::Proportional, kHeadingTextSize);
  EXPECT_NE(body_font->FindGlyphNoFallback(0x4F60), nullptr);  // 你
  EXPECT_NE(body_font->FindGlyphNoFallback(0x597D), nullptr);  // 好
  EXPECT_NE(heading->FindGlyphNoFallback(0x4F60), nullptr);
  // The heading-sized label uses only the first character, so the second is baked at body size
  // alone.
  EXPECT_EQ(heading->FindGlyphNoFallback(0x597D), nullptr);     // not drawn at that size
  EXPECT_EQ(body_font->FindGlyphNoFallback(0x4E16), nullptr);   // 世: not used
  // No monospace text uses the character, so the monospace face gets none.
  EXPECT_EQ(ui.fonts().get(FontFamily::Monospace, kMonospaceTextSize)->FindGlyphNoFallback(0x4F60), nullptr);
  // Latin text still comes from the built-in face.
  EXPECT_NE(body_font->FindGlyphNoFallback('A'), nullptr);
}

// Without install_fonts nothing supplies CJK glyphs, even after the UI has settled.
TEST(CjkFallback, WithoutItCjkCharactersAreMissing) {
  test::HeadlessUi ui;
  const auto body = [&] {
    ImGui::Begin("t");
    label(ui.gui(), "\xe4\xbd\xa0");
    ImGui::End();
  };
  ui.settle(body);
  EXPECT_EQ(ui.fonts().get(FontFamily::Proportional, kBodyTextSize)->FindGlyphNoFallback(0x4F60), nullptr);
}

TEST(FontBook, NewSizeIsBakedBeforeTheNextFrame) {
  test::HeadlessUi ui;
  ui.settle([] {});
  // A size that is not baked yet still gets the nearest font, never null, and marks the book for a
  // rebuild.
  ImFont* nearest = ui.fonts().get(FontFamily::Proportional, 27.0f);
  EXPECT_TRUE(ui.fonts().needs_rebuild());
  EXPECT_NE(nearest, nullptr);
  ui.settle([] {});
  ImFont* exact = ui.fonts().get(FontFamily::Proportional, 27.0f);
  // After the next settle the exact 27 px font exists, and nothing is left to rebuild.
  EXPECT_FLOAT_EQ(exact->FontSize, 27.0f);
  EXPECT_FALSE(ui.fonts().needs_rebuild());
}

}  // namespace
}  // namespace kw
