#include "json/json_writer.h"

namespace kw {

std::string write_compact_json(const nlohmann::json& value) {
  // nlohmann keeps object members in a std::map, whose std::string keys
  // compare as unsigned bytes: that is the byte order we need.
  return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kw
