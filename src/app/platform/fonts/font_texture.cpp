/*
 * Keeps the GPU copy of the font atlas current. The constructor passes GL's largest texture side
 * to the book. Each update() lets the book update first. It then creates the renderer's objects
 * the first time, or re-creates the font texture after a rebuild. After that it frees the atlas
 * pixels on the CPU side and writes each newly baked glyph cell into the existing texture.
 */
#include "app/platform/fonts/font_texture.h"

#include <GL/gl.h>
#include <backends/imgui_impl_opengl3.h>
#include <malloc.h>

#include <cstdint>

namespace kw {

FontTexture::FontTexture(FontBook& fonts) {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  // A failed query leaves limit at 0, and the book keeps its assumed limit.
  if (limit > 0) fonts.set_texture_limit(limit);
}

void FontTexture::update(FontBook& fonts, ImFontAtlas& atlas) {
  AtlasChange change = fonts.update(atlas);
  if (!renderer_ready_) {
    // The renderer's objects, the font texture among them, from the atlas as built.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    renderer_ready_ = true;
  } else if (change.rebuilt) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  if (atlas.TexPixelsAlpha8 != nullptr || atlas.TexPixelsRGBA32 != nullptr) {
    // Once uploaded, the atlas pixels are not needed in memory.
    atlas.ClearTexData();
    malloc_trim(0);
  }
  if (change.uploads.empty()) return;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  // TexID holds the GL texture name set by the OpenGL 3 backend. The previous binding is saved
  // above and restored after the uploads.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(atlas.TexID)));
  // Each upload's rows are tightly packed at side * 4 bytes, which is always a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  for (const GlyphUpload& u : change.uploads) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, u.x, u.y, u.side, u.side, GL_RGBA, GL_UNSIGNED_BYTE, u.rgba.data());
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

}  // namespace kw
