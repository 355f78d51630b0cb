#include "bridge/bridge_urls.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(BridgeUrls, PortInDecimal) {
  EXPECT_EQ(bridge_status_url(5135), "http://127.0.0.1:5135/admin/status");
  EXPECT_EQ(bridge_status_url(0), "http://127.0.0.1:0/admin/status");
  EXPECT_EQ(bridge_mode_url(65535), "http://127.0.0.1:65535/admin/mode");
  EXPECT_EQ(bridge_mode_url(80), "http://127.0.0.1:80/admin/mode");
}

}  // namespace
}  // namespace kw
