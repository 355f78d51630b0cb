/*
 * Keeps laid-out texts across frames in a multimap keyed by a sampled hash, each text holding one
 * layout per family, size and wrap width. get sweeps stale entries once per frame, then finds or
 * adds the text and its layout. It lays the text out again whenever the font, or the font book's
 * glyph generation, differs from what the layout was measured with. Offsets are moved back to the
 * caller's bytes, so they index the text as passed in, not the font book's drawn form.
 */
#include "app/text/text_layout_cache.h"

#include <algorithm>

namespace kw {

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a step for each byte: xor the byte in, then multiply by the prime.
void mix(std::uint64_t& h, std::string_view bytes) {
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= kFnvPrime;
  }
}

// Texts up to this long are hashed whole; longer ones by their ends and
// kSamples pieces between.
constexpr std::size_t kWholeHashBytes = 4096;
constexpr std::size_t kEndBytes = 1024;
constexpr std::size_t kSamples = 64;
constexpr std::size_t kSampleBytes = 16;

}  // namespace

// Mixing the length first keeps apart texts that share their sampled bytes but differ in size. For
// a 10000-byte text the samples start at (10000-16)*i/63, from 0 for i=0 to 9984 for i=63, so the
// last sample ends at the text's end.
std::uint64_t sampled_hash(std::string_view text) {
  std::uint64_t h = kFnvOffset;
  const std::uint64_t length = text.size();
  mix(h, std::string_view(reinterpret_cast<const char*>(&length), sizeof length));
  if (text.size() <= kWholeHashBytes) {
    mix(h, text);
    return h;
  }
  mix(h, text.substr(0, kEndBytes));
  mix(h, text.substr(text.size() - kEndBytes));
  for (std::size_t i = 0; i < kSamples; ++i) {
    mix(h, text.substr((text.size() - kSampleBytes) * i / (kSamples - 1), kSampleBytes));
  }
  return h;
}

std::size_t TextLayoutCache::layout_count() const {
  std::size_t n = 0;
  for (const auto& [hash, text] : texts_) n += text.layouts.size();
  return n;
}

void TextLayoutCache::drop_unused(int frame) {
  for (auto it = texts_.begin(); it != texts_.end();) {
    Text& text = it->second;
    // Anything last used before the previous frame goes; what the previous frame used survives
    // this sweep.
    if (text.used < frame - 1) {
      it = texts_.erase(it);
      continue;
    }
    std::erase_if(text.layouts, [&](const Layout& l) { return l.used < frame - 1; });
    ++it;
  }
}

const TextLayoutCache::Entry& TextLayoutCache::get(FontBook* fonts, std::string_view text, FontFamily family,
                                                   float size, float wrap_width) {
  const int frame = ImGui::GetFrameCount();
  if (frame != swept_) {
    drop_unused(frame);
    swept_ = frame;
  }
  const std::uint64_t hash = sampled_hash(text);
  Text* found = nullptr;
  auto [first, last] = texts_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    // Equal hashes only suggest a match; the byte comparison settles it.
    if (it->second.bytes == text) {
      found = &it->second;
      break;
    }
  }
  if (found == nullptr) found = &texts_.emplace(hash, Text{std::string(text), frame, {}})->second;
  found->used = frame;

  const std::uint64_t generation = fonts != nullptr ? fonts->glyph_generation() : 0;
  const ImFont* current = fonts != nullptr ? fonts->get(family, size) : ImGui::GetFont();
  auto layout = std::find_if(found->layouts.begin(), found->layouts.end(), [&](const Layout& l) {
    return l.family == family && l.size == size && l.wrap == wrap_width;
  });
  if (layout == found->layouts.end()) {
    found->layouts.push_back(Layout{family, size, wrap_width, 0, frame, {}});
    layout = std::prev(found->layouts.end());
  }
  layout->used = frame;
  // A new layout has a null font, which forces its first layout even without a font book, where
  // the generation stays 0.
  if (layout->entry.font != current || layout->generation != generation || layout->entry.font == nullptr) {
    DrawableText drawn = fonts != nullptr ? fonts->text(family, size, found->bytes)
                                          : DrawableText{ImGui::GetFont(), found->bytes, std::nullopt};
    layout->entry.font = drawn.font;
    layout->entry.layout = lay_out_text(*drawn.font, size, drawn.text(), wrap_width);
    move_offsets_to_original(layout->entry.layout, drawn.text(), found->bytes);
    layout->generation = generation;
    ++made_;
  }
  return layout->entry;
}

}  // namespace kw
