/*
 * Table tests for the hub readers, each of which turns one JSON answer body into a ReadResult
 * holding either a value or an error text, never both. A record is accepted either as a JSON
 * object keyed by field name or as an array of fields in declared order, and trailing optional
 * fields may be left out. The whole answer is refused on a missing required field, a repeated
 * known key, a wrong type, a wrong array length, or anything but whitespace after the value.
 * Unsigned fields take plain decimal digits within 64 bits, and error texts name the record and
 * the field.
 */
#include "hub/hub_readers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kw {
namespace {

// One body and the value the reader must give; nullopt means the reader must refuse the body.
template <typename T>
struct Case {
  std::string body;
  std::optional<T> want;  // nullopt: refused
};

// Reader is deduced, so function names and lambdas both fit. The second check ties the error to
// the outcome: an accepted body must carry an empty error and a refused one a non-empty error.
template <typename T, typename Reader>
void check_table(Reader read, const std::vector<Case<T>>& cases) {
  for (const auto& c : cases) {
    const ReadResult<T> result = read(c.body);
    EXPECT_EQ(result.value, c.want) << "body: " << c.body << "\nerror: " << result.error;
    EXPECT_EQ(result.error.empty(), c.want.has_value()) << "body: " << c.body;
  }
}

// The expected pairings. The second shows downloadDir falling back to an empty text when the body
// leaves it out, while the other four fields are required.
const Pairing kPair{"Desk", "linux", "123456", "kw://pair?x", "/home/u/Downloads"};
const Pairing kPairNoDir{"Desk", "linux", "123456", "kw://pair?x", ""};

// Besides the commented groups, whitespace around the value is allowed, while leading
// non-whitespace bytes, a trailing byte or a trailing comma refuse the body. An explicit null for
// downloadDir is refused even though leaving it out is fine.
TEST(ReadPairing, Table) {
  check_table<Pairing>(read_pairing, {
      {R"({"name":"Desk","platform":"linux","pairCode":"123456","pairUrl":"kw://pair?x","downloadDir":"/home/u/Downloads"})", kPair},
      {R"({"downloadDir":"/home/u/Downloads","pairUrl":"kw://pair?x","pairCode":"123456","platform":"linux","name":"Desk"})", kPair},
      {R"(["Desk","linux","123456","kw://pair?x","/home/u/Downloads"])", kPair},
      {R"(["Desk","linux","123456","kw://pair?x"])", kPairNoDir},
      {R"({"name":"Desk","platform":"linux","pairCode":"123456","pairUrl":"kw://pair?x"})", kPairNoDir},
      {"\n  " R"({"name":"Desk","platform":"linux","pairCode":"123456","pairUrl":"kw://pair?x"})" " \r\n\t", kPairNoDir},
      // an extra key with a nested value is ignored
      {R"({"name":"Desk","extra":{"a":[1,{"b":null}],"name":5},"platform":"linux","pairCode":"123456","pairUrl":"kw://pair?x"})", kPairNoDir},
      // required fields may be empty texts
      {R"({"name":"","platform":"","pairCode":"","pairUrl":""})", Pairing{}},
      // missing required fields
      {R"({"name":"Desk","platform":"linux","pairCode":"123456"})", std::nullopt},
      {R"({"platform":"linux","pairCode":"123456","pairUrl":"kw://pair?x"})", std::nullopt},
      {R"(["Desk","linux","123456"])", std::nullopt},
      {R"([])", std::nullopt},
      {R"(["Desk","linux","123456","kw://pair?x","/d","more"])", std::nullopt},
      // repeated key, even with an equal value
      {R"({"name":"Desk","name":"Desk","platform":"linux","pairCode":"123456","pairUrl":"kw://pair?x"})", std::nullopt},
      // a default applies only when the key is absent
      {R"({"name":"Desk","platform":"linux","pairCode":"123456","pairUrl":"kw://pair?x","downloadDir":null})", std::nullopt},
      {R"({"name":"Desk","platform":"linux","pairCode":123456,"pairUrl":"kw://pair?x"})", std::nullopt},
      // top level: object or array only
      {"null", std::nullopt},
      {R"("Desk")", std::nullopt},
      {"42", std::nullopt},
      {"true", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\xEF\xBB\xBF" R"(["Desk","linux","123456","kw://pair?x"])", std::nullopt},
      {R"(["Desk","linux","123456","kw://pair?x"]x)", std::nullopt},
      {R"(["Desk","linux","123456","kw://pair?x"],)", std::nullopt},
  });
}

TEST(ReadSessionList, Table) {
  // Leaving out files and totalSize gives an empty list and 0.
  const Session bare{"s1", "Phone", {}, 0};
  // totalSize is 18446744073709551615, which is 2^64 − 1, the largest value a std::uint64_t holds.
  // Its files cover an absent path, an empty path and a set path, with name and size defaulting to
  // empty and 0.
  const Session full{"s2",
                     "Tab",
                     {{"a.jpg", 10, std::nullopt}, {"b.txt", 0, ""}, {"", 5, "/x/c"}},
                     18446744073709551615u};
  check_table<std::vector<Session>>(read_session_list, {
      {"[]", std::vector<Session>{}},
      {R"([{"sessionId":"s1","sender":"Phone"}])", std::vector{bare}},
      {R"([["s1","Phone"]])", std::vector{bare}},
      {R"([["s1","Phone",[],0]])", std::vector{bare}},
      {R"([{"sessionId":"s1","sender":"Phone"},
           {"sessionId":"s2","sender":"Tab","totalSize":18446744073709551615,
            "files":[{"name":"a.jpg","size":10,"path":null},["b.txt",0,""],{"path":"/x/c","size":5}]}])",
       std::vector{bare, full}},
      {R"([["s2","Tab",[["a.jpg",10],{"name":"b.txt","path":""},["",5,"/x/c"]],18446744073709551615]])",
       std::vector{full}},
      // array form of the wrong length refuses the whole answer
      {R"([["s1"]])", std::nullopt},
      {R"([{"sessionId":"s1","sender":"Phone"},["s1"]])", std::nullopt},
      {R"([["s1","Phone",[],0,"extra"]])", std::nullopt},
      {R"([["s1","Phone",[],0,]])", std::nullopt},
      // files: an array only
      {R"([{"sessionId":"s1","sender":"Phone","files":null}])", std::nullopt},
      {R"([{"sessionId":"s1","sender":"Phone","files":{}}])", std::nullopt},
      {R"([{"sessionId":"s1","sender":"Phone","files":["a.jpg"]}])", std::nullopt},
      {R"([{"sessionId":"s1","sender":"Phone","files":[["a",1,null,"x"]]}])", std::nullopt},
      // path: string present, null absent, repeated refused even after null
      {R"([{"sessionId":"s1","sender":"Phone","files":[{"path":null,"path":"p"}]}])", std::nullopt},
      {R"([{"sessionId":"s1","sender":"Phone","files":[{"path":null,"path":null}]}])", std::nullopt},
      {R"([{"sessionId":"s1","sender":"Phone","files":[{"path":5}]}])", std::nullopt},
      {R"([{"sessionId":"s1","sender":"Phone","files":[{"path":false}]}])", std::nullopt},
      // keys are case-sensitive: SessionId is unknown, so sessionId is missing
      {R"([{"SessionId":"s1","sender":"Phone"}])", std::nullopt},
      {R"([{"SessionId":"x","sessionId":"s1","sender":"Phone","SessionId":"y"}])", std::vector{bare}},
      {R"([{"sess\u0069onId":"s1","sender":"Phone"}])", std::vector{bare}},
      {R"([{"sessionId":"s1","sender":"Phone","sessionId":"s1"}])", std::nullopt},
      // elements must be records
      {R"([null])", std::nullopt},
      {R"(["s1"])", std::nullopt},
      {R"([[]])", std::nullopt},
      // top level: array only
      {"null", std::nullopt},
      {R"({"sessionId":"s1","sender":"Phone"})", std::nullopt},
      {"{}", std::nullopt},
      {R"("[]")", std::nullopt},
      {"[]\n", std::vector<Session>{}},
      {"[] \t\r\n ", std::vector<Session>{}},
      {"[]]", std::nullopt},
      {"[] 0", std::nullopt},
  });
}

// Every unsigned field takes plain digits only, in range.
TEST(ReadHubNumbers, UnsignedFieldsTable) {
  // 18446744073709551615 is 2^64 − 1 and is accepted, while one more overflows and is refused. A
  // sign, a fraction, an exponent, a quoted number, null and a leading zero are refused as well.
  const struct {
    const char* text;
    std::optional<std::uint64_t> want;
  } numbers[] = {
      {"0", 0u},
      {"7", 7u},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"1.5", std::nullopt},
      {"2.0", std::nullopt},
      {"1e3", std::nullopt},
      {"\"12\"", std::nullopt},
      {"null", std::nullopt},
      {"01", std::nullopt},
  };
  // Each text goes into four unsigned fields: totalSize, a file's size inside an array-form
  // session, the clipboard's updatedAt given by position, and a file entry's size. All four
  // readers must agree on acceptance and on the value.
  for (const auto& n : numbers) {
    const std::string t = n.text;
    const auto session = read_session_list(R"([{"sessionId":"s","sender":"p","totalSize":)" + t + "}]");
    const auto meta = read_session_list(R"([["s","p",[{"size":)" + t + "}]]]");
    const auto clip = read_clipboard_entry("[\"t\",\"s\"," + t + "]");
    const auto file = read_file_entry_list(R"([{"size":)" + t + "}]");
    // ASSERT stops at the first disagreement, so the value checks below never dereference an empty
    // optional.
    ASSERT_EQ(session.value.has_value(), n.want.has_value()) << t << " " << session.error;
    ASSERT_EQ(meta.value.has_value(), n.want.has_value()) << t << " " << meta.error;
    ASSERT_EQ(clip.value.has_value(), n.want.has_value()) << t << " " << clip.error;
    ASSERT_EQ(file.value.has_value(), n.want.has_value()) << t << " " << file.error;
    if (n.want) {
      EXPECT_EQ(session.value->at(0).totalSize, *n.want);
      EXPECT_EQ(meta.value->at(0).files.at(0).size, *n.want);
      EXPECT_EQ(clip.value->updatedAt, *n.want);
      EXPECT_EQ(file.value->at(0).size, *n.want);
    }
  }
}

TEST(ReadTrustedList, Table) {
  // Builds ten devices, d0 to d9, in object form. Each record is 43 characters long and is
  // followed by a comma, except the last.
  std::string ten = "[";
  std::vector<Trusted> ten_devices;
  for (int i = 0; i < 10; ++i) {
    const std::string id = "d" + std::to_string(i);
    ten += (i ? "," : "") + std::string(R"({"id":")") + id + R"(","name":"N","platform":"android"})";
    ten_devices.push_back({id, "N", "android"});
  }
  std::string one_bad = ten;
  // Searching from offset 300 skips the first seven records: record i starts at 1 + 44·i, so d6's
  // platform text begins at 287. The replacement therefore hits d7, and 20 is the length of the
  // replaced text. One bad element among ten refuses the whole list.
  one_bad.replace(one_bad.find(R"("platform":"android")", 300), 20, R"("platform":null)");
  // Trusted has no optional field, so both forms need all three, and an array of any other length
  // is refused.
  check_table<std::vector<Trusted>>(read_trusted_list, {
      {ten + "]", ten_devices},
      {one_bad + "]", std::nullopt},
      {R"([["d","N","ios"]])", std::vector<Trusted>{{"d", "N", "ios"}}},
      {R"([["d","N"]])", std::nullopt},
      {R"([["d","N","ios","x"]])", std::nullopt},
      {R"([{"id":"d","name":"N"}])", std::nullopt},
      {"{}", std::nullopt},
  });
}

// All three fields default to empty, so {}, [] and a one-element array are valid views. An
// explicit null text is refused, even in one element out of several.
TEST(ReadNotificationList, Table) {
  check_table<std::vector<NotificationView>>(read_notification_list, {
      {R"([{"app":"Mail","title":"Hi","text":"Body"}])", std::vector<NotificationView>{{"Mail", "Hi", "Body"}}},
      {R"([{"app":"Mail","title":"Hi"}])", std::vector<NotificationView>{{"Mail", "Hi", ""}}},
      {R"([{},[],["A"]])", std::vector<NotificationView>{{}, {}, {"A", "", ""}}},
      {R"([{"app":"Mail","title":"Hi","text":null}])", std::nullopt},
      {R"([{"app":"Mail"},{"text":null}])", std::nullopt},
      {R"([{"text":7}])", std::nullopt},
      {R"([["a","b","c","d"]])", std::nullopt},
      {"null", std::nullopt},
  });
}

TEST(ReadClipboardEntry, Table) {
  check_table<ClipboardEntry>(read_clipboard_entry, {
      {"[]", ClipboardEntry{}},
      {"{}", ClipboardEntry{}},
      {R"({"text":"hello\nworld","source":"phone","updatedAt":1700000000000})", ClipboardEntry{"hello\nworld", "phone", 1700000000000u}},
      {R"(["hi"])", ClipboardEntry{"hi", "", 0}},
      {R"({"text":"a\u0000b"})", ClipboardEntry{std::string("a\0b", 3), "", 0}},
      {R"({"text":null})", std::nullopt},
      {R"(["a","b",1,2])", std::nullopt},
      {"null", std::nullopt},
      {R"("text")", std::nullopt},
      {"0", std::nullopt},
  });
}

// Empty array and object elements give default entries. A third array element or a null path is
// refused, unlike FileMeta, where null means absent.
TEST(ReadFileEntryList, Table) {
  check_table<std::vector<FileEntry>>(read_file_entry_list, {
      {R"([{"path":"/d/a.txt","size":3},["/d/b",4],[],{}])",
       std::vector<FileEntry>{{"/d/a.txt", 3}, {"/d/b", 4}, {}, {}}},
      {R"([["/d/b",4,5]])", std::nullopt},
      {R"([{"path":null}])", std::nullopt},
      {R"({"path":"/d"})", std::nullopt},
  });
}

// Absent and null both leave path empty, while an empty string makes it present but empty. The top
// level must be an array.
TEST(ReadFileMetaList, ThreeStatesOfPath) {
  const auto files = read_file_meta_list(R"([{"name":"a"},{"name":"b","path":null},{"path":""},["c",1,"/p"]])");
  ASSERT_TRUE(files.value) << files.error;
  ASSERT_EQ(files.value->size(), 4u);
  EXPECT_FALSE((*files.value)[0].path.has_value());
  EXPECT_FALSE((*files.value)[1].path.has_value());
  EXPECT_EQ((*files.value)[2].path, std::optional<std::string>(""));
  EXPECT_EQ((*files.value)[3], (FileMeta{"c", 1, "/p"}));
  EXPECT_FALSE(read_file_meta_list("null").value);
  EXPECT_FALSE(read_file_meta_list("{}").value);
}

// Checks fragments of the error text: the record name with the array length it needed, and the
// field and record for missing, repeated or null keys. It also checks a line number, 2 here
// because the newline follows the first key.
TEST(HubReaderFaults, NameTheRecordAndTheArrayLength) {
  const struct {
    std::string error;
    std::string part;
  } cases[] = {
      {read_pairing(R"(["a","b","c"])").error, "struct Pairing with 5 elements"},
      {read_session_list(R"([["s"]])").error, "struct Session with 4 elements"},
      {read_trusted_list(R"([[]])").error, "struct Trusted with 3 elements"},
      {read_pairing("{\"name\":\"a\",\n\"platform\":\"b\",\"pairCode\":\"c\"}").error,
       "missing field `pairUrl` in struct Pairing at line 2"},
      {read_session_list(R"([{"sessionId":"s","sender":"p","files":[{"path":null,"path":null}]}])").error,
       "duplicate field `path` in struct FileMeta"},
      {read_notification_list(R"([{"text":null}])").error, "`text` in struct NotificationView"},
  };
  // A substring search, so the rest of the message is free to change.
  for (const auto& c : cases) {
    EXPECT_NE(c.error.find(c.part), std::string::npos) << c.error << "\nlacks: " << c.part;
  }
}

}  // namespace
}  // namespace kw
