#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kw {

// Texts the cards put together from hub fields ("name · platform", the
// clipboard's "From … · N chars"), kept from frame to frame: a frame that
// finds the same inputs under a slot gets the kept text, so a long field is
// compared, not copied and counted again. Slots that a frame did not use are
// dropped at the start of the next (GUI thread only).
class ComposedTextCache {
 public:
  // The text `compose()` makes of `inputs`, kept under `slot`; made again
  // when the inputs differ from those it was made of. Valid until the next
  // call.
  template <typename Compose>
  const std::string& get(std::string_view slot, std::initializer_list<std::string_view> inputs,
                         Compose&& compose) {
    Entry& entry = find(slot);
    if (!entry.made || !same_inputs(entry, inputs)) {
      entry.inputs.assign(inputs.begin(), inputs.end());
      entry.text = compose();
      entry.made = true;
      ++made_;
    }
    return entry.text;
  }

  std::size_t size() const { return entries_.size(); }
  // How many texts were made so far.
  std::uint64_t texts_made() const { return made_; }

 private:
  struct Entry {
    std::vector<std::string> inputs;
    std::string text;
    int used = -1;
    bool made = false;
  };

  Entry& find(std::string_view slot);
  static bool same_inputs(const Entry& entry, std::initializer_list<std::string_view> inputs);

  std::unordered_map<std::string, Entry> entries_;
  int swept_ = -1;  // the frame last swept in
  std::uint64_t made_ = 0;
};

}  // namespace kw
