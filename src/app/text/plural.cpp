/*
 * The suffix views a string literal, so it stays valid after return.
 */
#include "app/text/plural.h"

namespace kw {

std::string_view plural_s(std::uint64_t count) { return count == 1 ? "" : "s"; }

}  // namespace kw
