#include "app/platform/draw_data_hash.h"

#include <gtest/gtest.h>

#include "support/headless_ui.h"

namespace kw {
namespace {

// The same vertices, UVs and textures with the atlas at another glyph
// generation are another picture: a glyph baked into a cell another glyph
// left, with the same metrics, changes the texture only.
TEST(DrawDataHash, CountsTheGlyphGeneration) {
  test::HeadlessUi ui;
  const auto body = [] {
    ImGui::Begin("t");
    ImGui::TextUnformatted("Desk");
    ImGui::End();
  };
  // The first frames of a window still move it into place.
  std::uint64_t a = 0, b = 1;
  for (int i = 0; i < 10 && a != b; ++i) {
    ui.frame(body);
    a = b;
    b = draw_data_hash(*ImGui::GetDrawData(), 7);
  }
  ASSERT_EQ(a, b) << "the same picture frame after frame";
  EXPECT_NE(draw_data_hash(*ImGui::GetDrawData(), 8), b);
}

}  // namespace
}  // namespace kw
