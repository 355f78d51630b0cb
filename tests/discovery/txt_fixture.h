#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kw::test {

// TXT record data from character-strings, each given its length byte.
inline std::string txt_record(std::initializer_list<std::string_view> strings) {
  std::string rdata;
  for (std::string_view s : strings) {
    rdata.push_back(static_cast<char>(s.size()));
    rdata.append(s);
  }
  return rdata;
}

}  // namespace kw::test
