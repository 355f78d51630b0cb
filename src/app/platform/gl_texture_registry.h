#pragma once

#include "app/platform/texture.h"

namespace kw {

// Textures in the current OpenGL context.
class GlTextureRegistry : public TextureRegistry {
 public:
  ImTextureID load(const std::string& name, const RgbaImage& image, TextureFilter filter) override;
  void release(ImTextureID id) override;
};

}  // namespace kw
