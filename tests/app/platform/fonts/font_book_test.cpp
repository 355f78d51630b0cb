#include "app/platform/fonts/font_book.h"

#include <gtest/gtest.h>
#include <imgui_freetype.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/desktop_app.h"
#include "app/platform/embedded_assets.h"
#include "app/platform/fonts/cjk_font.h"
#include "app/widgets/labels.h"
#include "common/utf8_decode.h"
#include "common/utf8_encode.h"
#include "support/headless_ui.h"

namespace kw {
namespace {

constexpr ImWchar kReplacement = 0xFFFD;

// A display large enough for every text these tests draw to be in view:
// only glyphs that show count as drawn.
const ImVec2 kWholeView(2400.0f, 2400.0f);

// A window over the whole display.
void begin_whole_view() {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("t", nullptr, ImGuiWindowFlags_NoDecoration);
}

// The replacement character is baked at every size, yet the lookup tables
// stay as small as the rest of the base set, and it draws as before: as
// itself, and in place of characters that no face has.
TEST(FontBook, ReplacementCharacterDrawsWithoutFullSizeTables) {
  test::HeadlessUi ui(kWholeView);
  ui.settle([] {});
  for (auto [family, size] : {std::pair{FontFamily::Proportional, kBodyTextSize},
                              std::pair{FontFamily::Proportional, kHeadingTextSize},
                              std::pair{FontFamily::Monospace, kMonospaceTextSize}}) {
    ImFont* font = ui.fonts().get(family, size);
    EXPECT_LT(font->IndexLookup.Size, 0x3000) << size;
    EXPECT_LT(font->IndexAdvanceX.Size, 0x3000) << size;
    ASSERT_EQ(font->FallbackChar, kReplacement) << size;
    const ImFontGlyph* glyph = font->FindGlyph(kReplacement);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->Codepoint, kReplacement);
    const char* text = "\xef\xbf\xbd";  // U+FFFD
    EXPECT_FLOAT_EQ(font->CalcTextSizeA(size, 1000.0f, 0.0f, text).x, glyph->AdvanceX) << size;
    // A character the faces lack (private use) takes the same glyph.
    EXPECT_EQ(font->FindGlyph(0xE000), glyph);
    EXPECT_FLOAT_EQ(font->CalcTextSizeA(size, 1000.0f, 0.0f, "\xee\x80\x80").x, glyph->AdvanceX);
    EXPECT_NE(font->FindGlyph('A'), glyph);
  }
}


// A glyph that joins the cache later looks exactly as if ImGui's own
// FreeType builder had baked it with the atlas: same box, advance and pixels.
TEST(FontBook, CachedGlyphMatchesOneBakedWithTheAtlas) {
  for (auto [family, size] : {std::pair{FontFamily::Proportional, kBodyTextSize},
                              std::pair{FontFamily::Proportional, kHeadingTextSize},
                              std::pair{FontFamily::Monospace, kMonospaceTextSize}}) {
    test::HeadlessUi ui(kWholeView);
    ui.settle([] {});
    const char* zhe = "\xd0\x96";  // Ж, outside the base set
    const auto body = [&] {
      begin_whole_view();
      label(ui.gui(), zhe, TextStyle{.size = size, .family = family});
      ImGui::End();
    };
    ui.frame(body);
    ui.frame(body);
    ImFont* font = ui.fonts().get(family, size);
    const ImFontGlyph* cached = font->FindGlyphNoFallback(0x0416);
    ASSERT_NE(cached, nullptr) << size;
    ASSERT_EQ(ui.last_change().uploads.size(), 1u);
    const GlyphUpload& upload = ui.last_change().uploads[0];

    // The same character baked by ImGui into an atlas of its own.
    ImFontAtlas reference;
    reference.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0416, 0x0416, 0};
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.OversampleH = cfg.OversampleV = 1;
    const bool mono = family == FontFamily::Monospace;
    reference.AddFontFromMemoryTTF(const_cast<unsigned char*>(mono ? kw_font_monospace : kw_font_proportional),
                                   static_cast<int>(mono ? kw_font_monospace_size : kw_font_proportional_size), size,
                                   &cfg, ranges);
    ASSERT_TRUE(reference.Build());
    const ImFontGlyph* baked = reference.Fonts[0]->FindGlyphNoFallback(0x0416);
    ASSERT_NE(baked, nullptr);
    EXPECT_FLOAT_EQ(cached->X0, baked->X0) << size;
    EXPECT_FLOAT_EQ(cached->Y0, baked->Y0) << size;
    EXPECT_FLOAT_EQ(cached->X1, baked->X1) << size;
    EXPECT_FLOAT_EQ(cached->Y1, baked->Y1) << size;
    EXPECT_FLOAT_EQ(cached->AdvanceX, baked->AdvanceX) << size;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    reference.GetTexDataAsAlpha8(&pixels, &w, &h);
    const int gw = static_cast<int>(baked->X1 - baked->X0), gh = static_cast<int>(baked->Y1 - baked->Y0);
    const int bx = static_cast<int>(std::lround(baked->U0 * w)), by = static_cast<int>(std::lround(baked->V0 * h));
    int differing = 0;
    for (int y = 0; y < gh; ++y) {
      for (int x = 0; x < gw; ++x) {
        if (pixels[(by + y) * w + bx + x] != upload.rgba[(static_cast<std::size_t>(y) * upload.side + x) * 4 + 3]) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << size;
    // Where the glyph sits in the atlas is where its pixels went.
    EXPECT_EQ(std::lround(cached->U0 * ImGui::GetIO().Fonts->TexWidth), upload.x);
    EXPECT_EQ(std::lround(cached->V0 * ImGui::GetIO().Fonts->TexHeight), upload.y);
  }
}


std::string cjk_run(char32_t first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) append_utf8(text, first + static_cast<char32_t>(i));
  return text;
}

// Whatever a text holds, the atlas keeps its size (within the texture limit),
// baking ends after a bounded number of frames, and the glyphs it could not
// take draw as the replacement character. A later text gets its glyphs by
// taking back those no longer drawn.
TEST(FontBook, NineThousandCjkCharactersLeaveTheAtlasBounded) {
  if (!first_regular_file(kCjkFontPaths)) GTEST_SKIP() << "no NotoSansCJK-Regular.ttc on this machine";
  test::HeadlessUi ui(kWholeView);
  ui.fonts().set_texture_limit(1536);
  ASSERT_TRUE(install_fonts(ui.fonts(), kCjkFontPaths));
  ui.settle([] {});
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const int width = atlas.TexWidth, height = atlas.TexHeight;
  EXPECT_LE(height, 1536);
  const std::string text = cjk_run(0x4E00, 9000);
  std::string shown;
  const auto body = [&] {
    begin_whole_view();
    label(ui.gui(), shown);
    ImGui::End();
  };
  shown = text;
  int frames = 0;
  do {
    ui.frame(body);
  } while (ui.fonts().needs_rebuild() && ++frames < 400);
  EXPECT_FALSE(ui.fonts().needs_rebuild()) << "baking never ends";
  EXPECT_EQ(atlas.TexWidth, width);
  EXPECT_EQ(atlas.TexHeight, height);
  ImFont* font = ui.fonts().get(FontFamily::Proportional, kBodyTextSize);
  EXPECT_NE(font->FindGlyphNoFallback(0x4E00), nullptr);  // the text's start
  int baked = 0;
  for (char32_t c = 0x4E00; c < 0x4E00 + 9000; ++c) baked += font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
  EXPECT_GT(baked, 1000);
  EXPECT_LT(baked, 9000);
  EXPECT_EQ(font->FindGlyph(0x4E00 + 8999), font->FallbackGlyph);

  // Another text: its characters replace the ones no longer drawn.
  shown = cjk_run(0x6000, 200);
  frames = 0;
  do {
    ui.frame(body);
  } while (ui.fonts().needs_rebuild() && ++frames < 50);
  for (char32_t c = 0x6000; c < 0x6000 + 200; ++c) {
    ASSERT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << static_cast<unsigned>(c);
  }
  EXPECT_EQ(atlas.TexHeight, height);
}

// Characters above U+FFFF draw through a private-use code point lent to
// them, emoji as coloured glyphs of the emoji face; the text's own
// private-use characters never show a lent glyph.
TEST(FontBook, EmojiDrawInColourThroughALentCodePoint) {
  test::HeadlessUi ui(kWholeView);
  ui.settle([] {});
  const std::string grin = "\xf0\x9f\x98\x80";  // U+1F600
  DrawableText drawn;
  const auto body = [&] {
    begin_whole_view();
    drawn = ui.fonts().text(FontFamily::Proportional, kBodyTextSize, grin);
    ui.fonts().note_drawn(drawn.font, drawn.text());
    ImGui::End();
  };
  ui.frame(body);
  ui.frame(body);
  ASSERT_TRUE(drawn.mapped);
  std::size_t pos = 0;
  char32_t lent = next_code_point(*drawn.mapped, pos);
  EXPECT_TRUE(PrivateUseMap::is_private_use(lent));
  EXPECT_EQ(pos, drawn.mapped->size());
  const ImFontGlyph* glyph = drawn.font->FindGlyphNoFallback(static_cast<ImWchar>(lent));
  ASSERT_NE(glyph, nullptr);
  EXPECT_TRUE(glyph->Colored);
  EXPECT_GT(glyph->X1 - glyph->X0, 8.0f);  // scaled from the 136-pixel bitmaps to the text's size
  EXPECT_LT(glyph->X1 - glyph->X0, 16.0f);
  ASSERT_EQ(ui.last_change().uploads.size(), 1u);
  // The same code point typed into a text shows the replacement character.
  std::string own;
  append_utf8(own, lent);
  DrawableText typed = ui.fonts().text(FontFamily::Proportional, kBodyTextSize, own);
  EXPECT_EQ(typed.text(), "\xef\xbf\xbd");
}


// Characters of the built-in faces outside the base set: Latin Extended-A
// and -B, IPA, Greek, Cyrillic, Latin Extended Additional, Greek Extended,
// Cyrillic Extended-B, Latin Extended-D, and emoji.
std::vector<char32_t> face_characters() {
  std::vector<char32_t> out;
  for (auto [first, last] : {std::pair<char32_t, char32_t>{0x0100, 0x02FF}, {0x0370, 0x03FF}, {0x0400, 0x04FF},
                             {0x1E00, 0x1FFF}, {0xA640, 0xA69F}, {0xA720, 0xA7FF}, {0x1F300, 0x1F6FF},
                             {0x1F900, 0x1F9FF}}) {
    for (char32_t c = first; c <= last; ++c) out.push_back(c);
  }
  return out;
}

// `text` as labels short enough to be laid out whole each frame (a long
// label is kept and drawn line by line), all of them in view.
void whole_labels(GuiContext& gui, std::string_view text, TextStyle style) {
  std::size_t begin = 0, pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    next_code_point(text, pos);
    if (pos - begin > 256) {
      label(gui, text.substr(begin, at - begin), style);
      begin = at;
    }
  }
  if (begin < text.size()) label(gui, text.substr(begin), style);
}

// An atlas of at most 640 pixels a side: its glyph cache holds far fewer
// glyphs than face_characters().
void small_atlas(test::HeadlessUi& ui) {
  ui.fonts().set_texture_limit(640);
  ui.settle([] {});
  ASSERT_LE(ImGui::GetIO().Fonts->TexHeight, 640);
}

// Whether each font's glyph tables hold every glyph once (each found where
// it is) and one tab entry.
void expect_each_glyph_once() {
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    int tabs = 0;
    for (const ImFontGlyph& g : font->Glyphs) {
      if (g.Codepoint == '\t') {
        ++tabs;
      } else if (g.Codepoint == kReplacement) {
        EXPECT_EQ(font->FallbackGlyph, &g);  // past the end of the tables
      } else {
        EXPECT_EQ(font->FindGlyphNoFallback(static_cast<ImWchar>(g.Codepoint)), &g) << "stale or twice: " << g.Codepoint;
      }
    }
    EXPECT_EQ(tabs, 1) << font->FontSize;
  }
}

// Runs frames of `body` until the fonts neither lack glyphs nor ask for a
// retry (the limit only stops a run that never ends: a slow build bakes
// fewer glyphs per frame); the number of frames, or -1.
int frames_until_quiet(test::HeadlessUi& ui, const std::function<void()>& body, int limit) {
  for (int frames = 1; frames <= limit; ++frames) {
    ui.frame(body);
    if (!ui.fonts().needs_rebuild() && !ui.fonts().wants_retry()) return frames;
  }
  return -1;
}

// Thousands of updates that bake (three new characters per frame, the cache
// small enough that they take back older ones): the glyph tables hold the
// built glyphs, one tab entry and exactly the glyphs baked now, every one
// of them once.
TEST(FontBook, GlyphTablesHoldWhatIsBakedOverThousandsOfUpdates) {
  test::HeadlessUi ui(kWholeView);
  small_atlas(ui);
  const std::size_t built = ui.fonts().glyph_table_entries();
  ASSERT_EQ(ui.fonts().baked_glyphs(), 0u);
  const std::vector<char32_t> chars = face_characters();
  std::string text, heading;
  const auto body = [&] {
    begin_whole_view();
    label(ui.gui(), text);
    label(ui.gui(), heading, TextStyle{.size = kHeadingTextSize});
    ImGui::End();
  };
  int baking_updates = 0;
  std::size_t uploads = 0;
  for (int frame = 0; frame < 6000; ++frame) {
    text.clear();
    for (int i = 0; i < 3; ++i) append_utf8(text, chars[(frame * 3 + i) % chars.size()]);
    heading.clear();
    append_utf8(heading, chars[(frame * 7) % chars.size()]);
    ui.frame(body);
    baking_updates += !ui.last_change().uploads.empty();
    uploads += ui.last_change().uploads.size();
    if (frame % 1000 != 999) continue;
    expect_each_glyph_once();
    EXPECT_GT(ui.fonts().baked_glyphs(), 100u);
    EXPECT_EQ(ui.fonts().glyph_table_entries(), built + ui.fonts().baked_glyphs()) << "after " << frame + 1 << " frames";
    EXPECT_LT(ui.fonts().get(FontFamily::Proportional, kBodyTextSize)->IndexLookup.Size, 0xF900);
  }
  EXPECT_GT(baking_updates, 5000);
  EXPECT_GT(uploads, 2 * chars.size()) << "glyphs were taken back and baked again";
}

// The cache filled with glyphs of the small size, more than it holds: once
// they are no longer drawn, glyphs of larger sizes and emoji take their
// space, and a glyph that finds no room holds back no other of its font.
TEST(FontBook, LargerGlyphsTakeTheSpaceSmallOnesLeft) {
  test::HeadlessUi ui(kWholeView);
  small_atlas(ui);
  const std::vector<char32_t> chars = face_characters();
  std::string small, large, emoji;
  // Emoji first: they take cells before the letters, some of which find none.
  for (char32_t c : chars) {
    if (c > 0xFFFF) append_utf8(small, c);
  }
  for (char32_t c : chars) {
    if (c <= 0xFFFF) append_utf8(small, c);
  }
  for (char32_t c = 0x0410; c < 0x0430; ++c) append_utf8(large, c);  // А to Я
  for (char32_t c = 0x1F600; c < 0x1F610; ++c) append_utf8(emoji, c);
  bool second = false;
  const auto body = [&] {
    begin_whole_view();
    if (!second) {
      label(ui.gui(), small, TextStyle{.size = kSmallTextSize});
    } else {
      label(ui.gui(), large, TextStyle{.size = 28.0f});
      label(ui.gui(), emoji, TextStyle{.size = kHeadingTextSize});
    }
    ImGui::End();
  };
  ASSERT_GT(frames_until_quiet(ui, body, 3000), 0) << "frames follow each other for good";
  ImFont* small_font = ui.fonts().get(FontFamily::Proportional, kSmallTextSize);
  int baked = 0, missing = 0;
  for (char32_t c : chars) {
    if (c > 0xFFFF) continue;
    if (small_font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr) {
      ++baked;
    } else {
      ++missing;
    }
  }
  EXPECT_GT(baked, 100);
  EXPECT_GT(missing, 100) << "the small text alone is more than the cache holds";
  expect_each_glyph_once();

  second = true;
  ASSERT_GT(frames_until_quiet(ui, body, 3000), 0);
  ImFont* large_font = ui.fonts().get(FontFamily::Proportional, 28.0f);
  for (char32_t c = 0x0410; c < 0x0430; ++c) {
    EXPECT_NE(large_font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << static_cast<unsigned>(c);
  }
  ImFont* heading_font = ui.fonts().get(FontFamily::Proportional, kHeadingTextSize);
  DrawableText drawn = ui.fonts().text(FontFamily::Proportional, kHeadingTextSize, emoji);
  ASSERT_TRUE(drawn.mapped);
  std::size_t pos = 0;
  while (pos < drawn.mapped->size()) {
    const ImFontGlyph* glyph = heading_font->FindGlyphNoFallback(static_cast<ImWchar>(next_code_point(*drawn.mapped, pos)));
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(glyph->Colored);
  }
  expect_each_glyph_once();
}

// A glyph that finds no room because all of the cache is on screen asks for
// the next frame, and is baked at the update after it once that frame no
// longer draws what held the room; then nothing more is asked for.
TEST(FontBook, GlyphWithoutRoomAsksForTheFrameThatFreesIt) {
  test::HeadlessUi ui(kWholeView);
  small_atlas(ui);
  std::string full;
  for (char32_t c : face_characters()) append_utf8(full, c);
  const std::string zhe = "\xd0\x96";  // Ж
  bool old_text = true, new_text = false;
  const auto body = [&] {
    begin_whole_view();
    if (old_text) whole_labels(ui.gui(), full, TextStyle{.size = kSmallTextSize});
    if (new_text) label(ui.gui(), zhe, TextStyle{.size = 28.0f});
    ImGui::End();
  };
  ASSERT_GT(frames_until_quiet(ui, body, 3000), 0);
  new_text = true;
  ui.frame(body);  // draws both: Ж waits to be baked
  EXPECT_TRUE(ui.fonts().needs_rebuild());
  old_text = false;
  ui.frame(body);  // every cell was on screen: no room yet
  ImFont* large = ui.fonts().get(FontFamily::Proportional, 28.0f);
  EXPECT_EQ(large->FindGlyphNoFallback(0x0416), nullptr);
  EXPECT_FALSE(ui.fonts().needs_rebuild()) << "the frame is shown as it is";
  EXPECT_TRUE(ui.fonts().wants_retry());
  ui.frame(body);
  EXPECT_NE(large->FindGlyphNoFallback(0x0416), nullptr);
  EXPECT_FALSE(ui.fonts().wants_retry());
  ui.frame(body);
  EXPECT_FALSE(ui.fonts().wants_retry());
  EXPECT_FALSE(ui.fonts().needs_rebuild());
}

// Baking that runs out of its budget takes up the rest at the next updates,
// in order, and loses none: with no time at all, each update bakes one.
TEST(FontBook, BakingCutShortByItsBudgetGoesOnAtTheNextUpdates) {
  test::HeadlessUi ui(kWholeView);
  std::string text = "x";
  const auto body = [&] {
    begin_whole_view();
    label(ui.gui(), text, TextStyle{.size = 28.0f});
    ImGui::End();
  };
  ui.settle(body);  // the size is built
  ASSERT_FALSE(ui.fonts().needs_rebuild());
  ui.fonts().set_bake_budget(std::chrono::nanoseconds(0));
  text.clear();
  for (char32_t c = 0x0410; c < 0x0415; ++c) append_utf8(text, c);  // А to Д
  ui.frame(body);  // notes five
  ImFont* font = ui.fonts().get(FontFamily::Proportional, 28.0f);
  for (int update = 1; update <= 5; ++update) {
    EXPECT_TRUE(ui.fonts().needs_rebuild()) << update;
    ui.frame(body);
    for (char32_t c = 0x0410; c < 0x0415; ++c) {
      const bool baked = font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
      EXPECT_EQ(baked, static_cast<int>(c - 0x0410) < update) << "update " << update << ", " << static_cast<unsigned>(c);
    }
  }
  EXPECT_FALSE(ui.fonts().needs_rebuild());
}

// Glyphs left on screen in every part of a full cache (a few of each shelf)
// leave no run of space for a larger glyph, though they take little of it:
// the cache starts over, and the next frames bake both them and the new
// glyphs.
TEST(FontBook, ScatteredGlyphsOnScreenKeepNoGlyphOut) {
  test::HeadlessUi ui(kWholeView);
  small_atlas(ui);
  std::string full, sparse, large;
  int n = 0;
  for (char32_t c : face_characters()) {
    append_utf8(full, c);
    if (c <= 0xFFFF && n++ % 16 == 0) append_utf8(sparse, c);
  }
  for (char32_t c = 0x0410; c < 0x0420; ++c) append_utf8(large, c);  // А to П
  bool first = true;
  const auto body = [&] {
    begin_whole_view();
    whole_labels(ui.gui(), first ? full : sparse, TextStyle{.size = kSmallTextSize});
    if (!first) label(ui.gui(), large, TextStyle{.size = 28.0f});
    ImGui::End();
  };
  ASSERT_GT(frames_until_quiet(ui, body, 3000), 0);
  first = false;
  ASSERT_GT(frames_until_quiet(ui, body, 3000), 0);
  ImFont* small_font = ui.fonts().get(FontFamily::Proportional, kSmallTextSize);
  ImFont* large_font = ui.fonts().get(FontFamily::Proportional, 28.0f);
  std::size_t pos = 0;
  int missing = 0;
  while (pos < sparse.size()) {
    const char32_t c = next_code_point(sparse, pos);
    missing += small_font->FindGlyph(static_cast<ImWchar>(c)) == small_font->FallbackGlyph;
  }
  EXPECT_LT(missing, 8) << "only characters the faces lack";
  for (char32_t c = 0x0410; c < 0x0420; ++c) {
    EXPECT_NE(large_font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << static_cast<unsigned>(c);
  }
  expect_each_glyph_once();
  // Settled: the same frame again bakes nothing and empties nothing.
  const std::uint64_t generation = ui.fonts().glyph_generation();
  ui.frame(body);
  ui.frame(body);
  EXPECT_EQ(ui.fonts().glyph_generation(), generation);
}

// The glyph generation changes with every build and every update that
// bakes, and stays while nothing changes.
TEST(FontBook, GlyphGenerationCountsEveryChangeOfTheAtlas) {
  test::HeadlessUi ui(kWholeView);
  EXPECT_EQ(ui.fonts().glyph_generation(), 1u);
  std::string text;
  const auto body = [&] {
    begin_whole_view();
    label(ui.gui(), text);
    ImGui::End();
  };
  ui.settle(body);
  std::uint64_t last = ui.fonts().glyph_generation();
  EXPECT_GT(last, 1u);
  ui.frame(body);
  EXPECT_EQ(ui.fonts().glyph_generation(), last) << "nothing baked";
  text = "\xd0\x96";  // Ж
  ui.frame(body);
  ui.frame(body);
  ASSERT_EQ(ui.last_change().uploads.size(), 1u);
  EXPECT_GT(ui.fonts().glyph_generation(), last);
  last = ui.fonts().glyph_generation();
  ui.fonts().get(FontFamily::Proportional, 21.0f);
  ui.frame(body);
  ASSERT_TRUE(ui.last_change().rebuilt);
  EXPECT_GT(ui.fonts().glyph_generation(), last);
}

bool in_atlas(const ImFont* font) {
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  return std::find(atlas.Fonts.begin(), atlas.Fonts.end(), font) != atlas.Fonts.end();
}

// A build ImGui cannot do (the font bytes no longer read as a font) leaves
// the book handing out no font of the atlas before: frames draw with ImGui's
// own font, and the next build that works brings the window's fonts back.
TEST(FontBook, FailedBuildLeavesNoFreedFont) {
  std::vector<unsigned char> proportional(kw_font_proportional, kw_font_proportional + kw_font_proportional_size);
  std::vector<unsigned char> monospace(kw_font_monospace, kw_font_monospace + kw_font_monospace_size);
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(400, 300);
  io.DeltaTime = 1.0f / 60.0f;
  {
    FontBook fonts({proportional.data(), proportional.size()}, {monospace.data(), monospace.size()});
    const auto frame = [&] {
      if (fonts.update(*io.Fonts).rebuilt) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
      }
      ImGui::NewFrame();
      begin_whole_view();
      for (auto [family, size] : {std::pair{FontFamily::Proportional, kBodyTextSize},
                                  std::pair{FontFamily::Monospace, kMonospaceTextSize},
                                  std::pair{FontFamily::Proportional, kHeadingTextSize}}) {
        DrawableText text = fonts.text(family, size, "Desk \xd0\x96");
        EXPECT_TRUE(in_atlas(text.font));
        ImGui::PushFont(text.font);
        ImGui::TextUnformatted(text.text().data(), text.text().data() + text.text().size());
        fonts.note_drawn(text.font, text.text());
        ImGui::PopFont();
      }
      ImGui::End();
      ImGui::Render();
    };
    frame();
    frame();
    ImFont* before = fonts.get(FontFamily::Proportional, kBodyTextSize);
    ASSERT_TRUE(in_atlas(before));
    EXPECT_FLOAT_EQ(before->FontSize, kBodyTextSize);

    std::fill(proportional.begin(), proportional.end(), 0);
    fonts.get(FontFamily::Proportional, 21.0f);  // a new size: the atlas is built again
    frame();
    ASSERT_EQ(io.Fonts->Fonts.Size, 1) << "ImGui's own font alone";
    for (auto [family, size] : {std::pair{FontFamily::Proportional, kBodyTextSize},
                                std::pair{FontFamily::Monospace, kMonospaceTextSize},
                                std::pair{FontFamily::Proportional, 21.0f}}) {
      EXPECT_EQ(fonts.get(family, size), io.Fonts->Fonts[0]);
    }
    frame();
    EXPECT_FALSE(fonts.needs_rebuild()) << "a failed build is not tried at every frame";

    std::copy(kw_font_proportional, kw_font_proportional + kw_font_proportional_size, proportional.begin());
    fonts.get(FontFamily::Proportional, 22.0f);
    frame();
    frame();
    ImFont* after = fonts.get(FontFamily::Proportional, kBodyTextSize);
    ASSERT_TRUE(in_atlas(after));
    EXPECT_FLOAT_EQ(after->FontSize, kBodyTextSize);
    EXPECT_NE(after->FindGlyphNoFallback(0x0416), nullptr) << "the cache works again";
  }
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace kw
