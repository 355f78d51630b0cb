/*
 * Folds an ImGui frame's drawing input into one 64-bit value, starting from the glyph generation
 * and going through display geometry, each list's vertex and index bytes, and every command's
 * clip, texture, offsets and callback. Hasher keeps one running state, and each word is mixed into
 * it in order.
 */
#include "app/platform/draw_data_hash.h"

#include <cstring>

namespace kw {

namespace {

struct Hasher {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;

  void word(std::uint64_t w) {
    h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
  }
  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      word(w);
    }
    std::uint64_t tail = 0;
    if (size > i) std::memcpy(&tail, p + i, size - i);
    // The size goes into the top byte of the last word, so buffers of 3 and 4 zero bytes still
    // differ (3<<56 against 4<<56); an empty buffer still adds one word.
    word(tail ^ (static_cast<std::uint64_t>(size) << 56));
  }
  // The float's bit pattern is hashed, so 0.0 and -0.0 give different digests.
  void f(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    word(u);
  }
};

}  // namespace

std::uint64_t draw_data_hash(const ImDrawData& data, std::uint64_t glyph_generation) {
  Hasher h;
  h.word(glyph_generation);
  h.f(data.DisplayPos.x);
  h.f(data.DisplayPos.y);
  h.f(data.DisplaySize.x);
  h.f(data.DisplaySize.y);
  h.f(data.FramebufferScale.x);
  h.f(data.FramebufferScale.y);
  h.word(static_cast<std::uint64_t>(data.CmdListsCount));
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList* list = data.CmdLists[n];
    h.bytes(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    h.bytes(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      h.f(cmd.ClipRect.x);
      h.f(cmd.ClipRect.y);
      h.f(cmd.ClipRect.z);
      h.f(cmd.ClipRect.w);
      // Pointers count as addresses: the same texture at another address changes the digest.
      h.word(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
      h.word(cmd.VtxOffset);
      h.word(cmd.IdxOffset);
      h.word(cmd.ElemCount);
      h.word(reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
      h.word(reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
    }
  }
  return h.h;
}

}  // namespace kw
