/*
 * Implements the cache's slot lookup, which sweeps stale slots once per frame, and its comparison
 * of inputs.
 */
#include "app/text/composed_text_cache.h"

#include <imgui.h>

namespace kw {

ComposedTextCache::Entry& ComposedTextCache::find(std::string_view slot) {
  const int frame = ImGui::GetFrameCount();
  if (frame != swept_) {
    swept_ = frame;
    // Keeps slots used in this frame or the previous one; at frame 10, an entry last used at 9
    // stays and one last used at 8 goes.
    std::erase_if(entries_, [frame](const auto& kv) { return kv.second.used < frame - 1; });
  }
  auto it = entries_.find(std::string(slot));
  if (it == entries_.end()) it = entries_.emplace(std::string(slot), Entry{}).first;
  it->second.used = frame;
  return it->second;
}

bool ComposedTextCache::same_inputs(const Entry& entry, std::initializer_list<std::string_view> inputs) {
  // A different number of inputs never matches, so the text is made again.
  if (entry.inputs.size() != inputs.size()) return false;
  auto kept = entry.inputs.begin();
  for (std::string_view input : inputs) {
    if (*kept++ != input) return false;
  }
  return true;
}

}  // namespace kw
