/*
 * Stands in for the texture registry in tests: each load is recorded with its image and filter and
 * gets a fresh id counting up from 100, each release is recorded, and live() is the difference
 * between the two counts.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/platform/texture.h"

namespace kw::test {

// A texture registry that keeps what it was given instead of uploading it.
class RecordingTextures : public TextureRegistry {
 public:
  struct Load {
    std::string name;
    RgbaImage image;
    TextureFilter filter;
    ImTextureID id;
  };

  ImTextureID load(const std::string& name, const RgbaImage& image, TextureFilter filter) override {
    // Ids are plain counters cast to ImTextureID, so they are distinct and nonzero but point to
    // nothing.
    ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(next_id_++));
    loads.push_back(Load{name, image, filter, id});
    return id;
  }
  void release(ImTextureID id) override { released.push_back(id); }

  // Counts releases whatever their id, so releasing the same id twice lowers it twice.
  int live() const { return static_cast<int>(loads.size()) - static_cast<int>(released.size()); }

  std::vector<Load> loads;
  std::vector<ImTextureID> released;

 private:
  std::uintptr_t next_id_ = 100;
};

}  // namespace kw::test
