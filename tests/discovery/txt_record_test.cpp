#include "discovery/txt_record.h"

#include <gtest/gtest.h>

#include "discovery/txt_fixture.h"

namespace kw {
namespace {

using test::txt_record;

TEST(ReadTxtRecord, SplitsAtTheFirstEqualsSign) {
  auto entries = read_txt_record(txt_record({"role=receiver", "flag", "empty=", "a=b=c", "=v"}));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].key, "role");
  EXPECT_EQ(entries[0].value, "receiver");
  EXPECT_EQ(entries[1].key, "flag");
  EXPECT_EQ(entries[1].value, std::nullopt);
  EXPECT_EQ(entries[2].key, "empty");
  EXPECT_EQ(entries[2].value, "");
  EXPECT_EQ(entries[3].key, "a");
  EXPECT_EQ(entries[3].value, "b=c");
  EXPECT_EQ(entries[4].key, "");
  EXPECT_EQ(entries[4].value, "v");
}

TEST(ReadTxtRecord, LeavesOutKeysThatAreNotUtf8AndKeepsRawValues) {
  auto entries = read_txt_record(txt_record({"\xFFkey=x", "name=\xFF\xFE", "short=ok"}));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, "name");
  EXPECT_EQ(entries[0].value, "\xFF\xFE");
  EXPECT_EQ(entries[1].key, "short");
}

TEST(ReadTxtRecord, ZeroLengthOrOverlongStringEndsTheList) {
  std::string zero = txt_record({"a=1"}) + std::string(1, '\0') + txt_record({"b=2"});
  auto entries = read_txt_record(zero);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].key, "a");

  std::string overlong = txt_record({"a=1", "b=2"}) + "\x09" "c=3";
  entries = read_txt_record(overlong);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].key, "b");

  EXPECT_TRUE(read_txt_record("").empty());
}

TEST(FindTxtEntry, MatchesRegardlessOfCaseAndFirstOccurrenceWins) {
  auto entries = read_txt_record(txt_record({"Name=first", "ROLE=receiver", "role=sender", "name=second"}));
  const TxtEntry* role = find_txt_entry(entries, "role");
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(role->value, "receiver");
  EXPECT_EQ(find_txt_entry(entries, "NAME")->value, "first");
  EXPECT_EQ(find_txt_entry(entries, "platform"), nullptr);
}

TEST(FindTxtEntry, UsesTheFullLowerCaseMapping) {
  // "İD" lower-cases to "i̇d", which is not "id".
  auto entries = read_txt_record(txt_record({"\xC4\xB0" "D=1", "\xCE\x9F\xCE\xA3=2"}));
  EXPECT_EQ(find_txt_entry(entries, "id"), nullptr);
  ASSERT_NE(find_txt_entry(entries, "i\xCC\x87" "d"), nullptr);
  ASSERT_NE(find_txt_entry(entries, "\xCE\xBF\xCF\x82"), nullptr);  // "ος" finds "ΟΣ"
}

TEST(TxtTextOr, DefaultOnlyWhenAbsent) {
  auto entries = read_txt_record(txt_record({"name", "platform=", "short=\xC3\x28", "id=x y "}));
  EXPECT_EQ(txt_text_or(entries, "name", "fallback"), "");
  EXPECT_EQ(txt_text_or(entries, "platform", "android"), "");
  EXPECT_EQ(txt_text_or(entries, "short", "d"), "");
  EXPECT_EQ(txt_text_or(entries, "id", ""), "x y ");
  EXPECT_EQ(txt_text_or(entries, "missing", "fallback"), "fallback");
}

}  // namespace
}  // namespace kw
