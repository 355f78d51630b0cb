#include "app/platform/fonts/font_atlas_builder.h"

#include <imgui_freetype.h>

#include <algorithm>
#include <iterator>

#include "app/platform/fonts/glyph_tables.h"

namespace kw {

namespace {

constexpr ImWchar kBuiltRanges[] = {0x0020, 0x00FF, 0x2010, 0x203A, 0xFFFD, 0xFFFD, 0};

// The atlas is this wide (or the texture limit, if smaller); the glyph
// cache below the built sizes is at most this tall.
constexpr int kAtlasWidth = 1024;
constexpr int kCacheHeight = 1024;
constexpr int kMinCacheHeight = 64;

// One build; nothing when ImGui fails (the atlas is then cleared).
std::optional<BuiltAtlas> build_once(ImFontAtlas& atlas, const AtlasRequest& request, int cache_height) {
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight | ImFontAtlasFlags_NoMouseCursors;
  atlas.TexDesiredWidth = std::min(kAtlasWidth, request.texture_limit);

  const auto add = [&](FontBytes bytes, float size, bool merge) {
    ImFontConfig cfg;
    // "Owned" keeps ImGui from copying the bytes; the flag is cleared again
    // once the build is done, so the atlas never frees them either.
    cfg.FontDataOwnedByAtlas = true;
    cfg.MergeMode = merge;
    cfg.OversampleH = cfg.OversampleV = 1;
    return atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data), static_cast<int>(bytes.size), size,
                                      &cfg, kBuiltRanges);
  };
  BuiltAtlas built;
  for (const FontAtSize& s : request.sizes) {
    const bool mono = s.family == FontFamily::Monospace;
    ImFont* font = add(mono ? request.monospace : request.proportional, s.size, false);
    if (mono) add(request.proportional, s.size, true);
    built.fonts.push_back(BuiltFont{s.family, font, 0});
  }
  const int cache_rect = cache_height > 0 ? atlas.AddCustomRectRegular(atlas.TexDesiredWidth - 2, cache_height) : -1;
  const bool ok = atlas.Build();
  for (ImFontConfig& cfg : atlas.ConfigData) cfg.FontDataOwnedByAtlas = false;
  if (!ok) {
    atlas.Clear();
    return std::nullopt;
  }
  for (BuiltFont& f : built.fonts) {
    index_glyphs(*f.font);
    const ImVector<ImFontGlyph>& glyphs = f.font->Glyphs;
    f.built_glyphs = glyphs.Size - (!glyphs.empty() && glyphs.back().Codepoint == '\t' ? 1 : 0);
  }
  if (cache_rect >= 0) {
    const ImFontAtlasCustomRect& r = *atlas.GetCustomRectByIndex(cache_rect);
    built.cache = AtlasRegion{r.X, r.Y, r.Width, r.Height};
  }
  built.width = atlas.TexWidth;
  built.height = atlas.TexHeight;
  return built;
}

}  // namespace

bool is_built_character(char32_t c) {
  for (std::size_t i = 0; kBuiltRanges[i] != 0; i += 2) {
    if (c >= kBuiltRanges[i] && c <= kBuiltRanges[i + 1]) return true;
  }
  return false;
}

std::optional<BuiltAtlas> build_font_atlas(ImFontAtlas& atlas, const AtlasRequest& request) {
  int cache_height = kCacheHeight;
  std::optional<BuiltAtlas> built = build_once(atlas, request, cache_height);
  // The cache gives way so that the atlas fits the renderer's limit; the
  // glyphs pack anew around it, so it may take more than one go.
  for (int tries = 0; built && built->height > request.texture_limit && cache_height > 0 && tries < 4; ++tries) {
    cache_height = std::max(0, cache_height - (built->height - request.texture_limit));
    if (cache_height < kMinCacheHeight) cache_height = 0;
    built = build_once(atlas, request, cache_height);
  }
  if (!built) {
    // ImGui's own font, so that frames still draw; its ImFont* is no font of ours.
    atlas.AddFontDefault();
    atlas.Build();
  }
  return built;
}

}  // namespace kw
