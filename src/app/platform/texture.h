/*
 * Ties a registered texture's lifetime to a move-only handle. load_texture asks a registry for an
 * id and wraps that id with the image's size. The handle gives the id back to the same registry
 * when it is destroyed or assigned over.
 */
#pragma once

#include <imgui.h>

#include <string>
#include <utility>

#include "app/platform/images/rgba_image.h"

namespace kw {

enum class TextureFilter { Linear, Nearest };

// Where textures are registered by name. The window's is backed by OpenGL;
// tests use one that only records. GUI thread only.
class TextureRegistry {
 public:
  virtual ~TextureRegistry() = default;
  virtual ImTextureID load(const std::string& name, const RgbaImage& image, TextureFilter filter) = 0;
  virtual void release(ImTextureID id) = 0;
};

// Owns one registered texture; dropping the handle releases it.
class TextureHandle {
 public:
  TextureHandle() = default;
  TextureHandle(TextureRegistry* registry, ImTextureID id, int width, int height)
      : registry_(registry), id_(id), width_(width), height_(height) {}
  // Starts from the default members, with no registry, then takes over the other handle through
  // move assignment.
  TextureHandle(TextureHandle&& other) noexcept { *this = std::move(other); }
  TextureHandle& operator=(TextureHandle&& other) noexcept {
    if (this != &other) {
      // Releases this handle's own texture first, so assigning over a live handle does not leak
      // it.
      reset();
      // exchange empties the source, so the moved-from handle no longer releases the id.
      registry_ = std::exchange(other.registry_, nullptr);
      id_ = std::exchange(other.id_, ImTextureID{});
      width_ = other.width_;
      height_ = other.height_;
    }
    return *this;
  }
  TextureHandle(const TextureHandle&) = delete;
  TextureHandle& operator=(const TextureHandle&) = delete;
  ~TextureHandle() { reset(); }

  ImTextureID id() const { return id_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void reset() {
    // A default or moved-from handle has no registry and releases nothing.
    if (registry_ != nullptr) registry_->release(id_);
    registry_ = nullptr;
    id_ = ImTextureID{};
  }

  TextureRegistry* registry_ = nullptr;
  ImTextureID id_{};
  int width_ = 0;
  int height_ = 0;
};

inline TextureHandle load_texture(TextureRegistry& registry, const std::string& name,
                                  const RgbaImage& image, TextureFilter filter) {
  return TextureHandle(&registry, registry.load(name, image, filter), image.width, image.height);
}

}  // namespace kw
