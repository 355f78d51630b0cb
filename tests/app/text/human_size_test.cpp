#include "app/text/human_size.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(HumanSize, Table) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1280, "1.2 KB"},  // 1.25: the tie goes to the even digit
      {1536, "1.5 KB"},
      {1792, "1.8 KB"},  // 1.75: the tie goes to the even digit
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {1073741824, "1.0 GB"},
      {1099511627776ull, "1.0 TB"},
      {1ull << 60, "1048576.0 TB"},
      {~0ull, "16777216.0 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(human_size(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace kw
