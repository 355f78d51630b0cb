// Fuzzes read_trusted_list, the reader of a hub answer body.

#include "hub/hub_readers.h"
#include "reader_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::fuzz::check_reader(data, size, [](std::string_view body) { return kw::read_trusted_list(body); });
  return 0;
}
