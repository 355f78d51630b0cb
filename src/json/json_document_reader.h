#pragma once

// Any value as a document (read_json_value): a nlohmann::json tree, for
// readers that only pick a few members, under the strict rules of
// json_read_result.h. Objects keep the last of repeated keys; nesting deeper
// than the given depth is refused.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/json_read_result.h"

namespace kw {

// Any one JSON value as the whole body. A value nested more than `max_depth`
// arrays/objects deep is refused ("[]" is depth 1). Repeated keys: last wins.
ReadResult<nlohmann::json> read_json_value(std::string_view body, std::size_t max_depth);

}  // namespace kw
