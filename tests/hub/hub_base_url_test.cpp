/*
 * Checks that hub_base_url_from_env returns KESTORWILLOW_URL exactly as set, including empty and
 * padded values, and falls back to the default when the variable is unset or holds one of the
 * listed byte sequences. It clears the variable at the end.
 */
#include "hub/hub_base_url.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace kw {
namespace {

TEST(HubBaseUrl, TakenUnchangedOrDefault) {
  unsetenv("KESTORWILLOW_URL");
  EXPECT_EQ(hub_base_url_from_env(), "http://127.0.0.1:5134");
  setenv("KESTORWILLOW_URL", "", 1);
  EXPECT_EQ(hub_base_url_from_env(), "");
  setenv("KESTORWILLOW_URL", " http://127.0.0.1:9/ ", 1);
  EXPECT_EQ(hub_base_url_from_env(), " http://127.0.0.1:9/ ");
  setenv("KESTORWILLOW_URL", "http://h\xc3\xa9:1", 1);
  EXPECT_EQ(hub_base_url_from_env(), "http://h\xc3\xa9:1");
  for (const char* bad : {"http://\xff", "http://\xc3", "http://\xed\xa0\x80", "http://\xc0\xaf",
                          "http://\xf4\x90\x80\x80"}) {
    setenv("KESTORWILLOW_URL", bad, 1);
    EXPECT_EQ(hub_base_url_from_env(), "http://127.0.0.1:5134") << bad;
  }
  unsetenv("KESTORWILLOW_URL");
}

}  // namespace
}  // namespace kw
