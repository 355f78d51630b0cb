#pragma once

#include <imgui.h>

#include <cstdint>

namespace kw {

// A digest of everything a renderer would draw from `data`: equal digests
// mean the same picture.
std::uint64_t draw_data_hash(const ImDrawData& data);

}  // namespace kw
