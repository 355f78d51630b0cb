#pragma once

#include <imgui.h>

#include <optional>
#include <vector>

#include "app/platform/fonts/font_family.h"

namespace kw {

// Whether every size is built with `c`: Latin-1, the general punctuation the
// window's own texts use, and the replacement character.
bool is_built_character(char32_t c);

struct FontAtSize {
  FontFamily family = FontFamily::Proportional;
  float size = 0.0f;
};

struct AtlasRequest {
  FontBytes proportional, monospace;
  std::vector<FontAtSize> sizes;  // the first is ImGui's default font
  int texture_limit = 0;        // the largest texture side the renderer takes
};

// A font of the atlas as built, before the glyph cache adds to it.
struct BuiltFont {
  FontFamily family = FontFamily::Proportional;
  ImFont* font = nullptr;
  int built_glyphs = 0;  // its first glyphs, baked with the atlas
};

// A rectangle of the atlas.
struct AtlasRegion {
  int x = 0, y = 0, width = 0, height = 0;
};

struct BuiltAtlas {
  std::vector<BuiltFont> fonts;  // one per size asked for, in that order
  AtlasRegion cache;             // kept free for the glyph cache; empty when none fits
  int width = 0, height = 0;
};

// Builds `atlas` anew with the sizes asked for and a region for the glyph
// cache below them, as tall as the texture limit leaves room for. Every
// ImFont* of the atlas before is gone. Font bytes are neither copied nor
// owned by the atlas. Nothing when ImGui cannot build it: the atlas then
// holds ImGui's own default font alone, so that frames still draw.
std::optional<BuiltAtlas> build_font_atlas(ImFontAtlas& atlas, const AtlasRequest& request);

}  // namespace kw
