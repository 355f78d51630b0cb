/*
 * Uploads RGBA images as OpenGL textures and deletes them, using the GL texture name as the ImGui
 * texture id.
 */
#include "app/platform/gl_texture_registry.h"

#include <GL/gl.h>

#include <cstdint>

namespace kw {

ImTextureID GlTextureRegistry::load(const std::string&, const RgbaImage& image, TextureFilter filter) {
  // The current binding is saved here and restored after the upload, so the texture bound by the
  // renderer is left unchanged.
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint mode = filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Alignment 4 and row length 0 make GL read tightly packed rows of width * 4 bytes, as RgbaImage
  // stores them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, image.pixels.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

void GlTextureRegistry::release(ImTextureID id) {
  GLuint texture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
  // Id 0 names no texture, so nothing is deleted for it.
  if (texture != 0) glDeleteTextures(1, &texture);
}

}  // namespace kw
