#pragma once

#include <string>
#include <string_view>

namespace kw {

// The Unicode default lower-case mapping of the whole text: full mappings (one
// character may become several, as capital I with dot above does) and the
// final-sigma context, with no language tailoring. Input and output are UTF-8;
// an ill-formed sequence in the input is copied through unchanged.
std::string lowercase_full(std::string_view utf8);

}  // namespace kw
