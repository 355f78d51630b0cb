/*
 * Checks how bridge_port_from_text and bridge_port_from_env turn text into a port number. Each
 * text the table rejects falls back to 5135.
 */
#include "bridge/bridge_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace kw {
namespace {

TEST(BridgePort, Table) {
  const struct {
    std::optional<std::string> value;
    std::uint16_t port;
  } cases[] = {
      {"5135", 5135},   {"+8080", 8080},   {"0008080", 8080}, {"65535", 65535},
      {"0", 0},         {"65536", 5135},   {"-1", 5135},      {" 8080", 5135},
      {"8080 ", 5135},  {"+", 5135},       {"++80", 5135},    {"", 5135},
      {"0x1f90", 5135}, {std::nullopt, 5135}, {"-", 5135},   {"+-80", 5135},
      {"80a", 5135},    {"000000000000000000000065535", 65535},
      {"99999999999999999999", 5135},      {"\xd9\xa1", 5135},  // an Arabic-Indic digit
  };
  // One leading plus and any leading zeros are accepted, and 0 comes back as is. Whitespace, a
  // lone sign, a minus, hex, trailing letters, values above 65535 and an unset value all give
  // 5135.
  for (const auto& c : cases) {
    std::optional<std::string_view> view;
    if (c.value) view = *c.value;
    EXPECT_EQ(bridge_port_from_text(view), c.port) << c.value.value_or("<unset>");
  }
}

TEST(BridgePort, FromEnvironment) {
  setenv("KESTORWILLOW_LS_PORT", "+6000", 1);
  EXPECT_EQ(bridge_port_from_env(), 6000);
  // Bytes that are not valid UTF-8 make the variable unusable, so the result falls back to 5135.
  setenv("KESTORWILLOW_LS_PORT", "60\xff", 1);  // not UTF-8
  EXPECT_EQ(bridge_port_from_env(), 5135);
  // Unsetting the variable also leaves it clear for later tests in the same process.
  unsetenv("KESTORWILLOW_LS_PORT");
  EXPECT_EQ(bridge_port_from_env(), 5135);
}

}  // namespace
}  // namespace kw
