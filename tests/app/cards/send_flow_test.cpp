#include "app/cards/send_flow.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cards/send_texts.h"
#include "app/desktop_app.h"
#include "support/scoped_env.h"
#include "support/stand_in_programs.h"
#include "support/test_process.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::recorded_args;
using test::record_args_to;
using test::sh_quote;

// Truncates and writes raw bytes, so answers with invalid UTF-8 or no newline reach zenity exactly
// as given.
void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

DiscoveredPeer lab_phone() {
  return DiscoveredPeer{"Lab phone._kestorwillow._tcp.local.", "Lab phone", "android", "AB12", "192.168.1.20", 53317};
}

TEST(SendTexts, PeerDetailKeepsTheSeparatorWithoutAShortTag) {
  DiscoveredPeer peer = lab_phone();
  EXPECT_EQ(peer_detail_text(peer), "android \u00b7 AB12");
  peer.short_tag.clear();
  EXPECT_EQ(peer_detail_text(peer), "android \u00b7 ");
}

TEST(SendTexts, CodeIsSixBytesAfterRepairAndTrim) {
  struct Case {
    std::string output;
    bool passes;
  };
  // Bytes are counted after repair and trimming, not characters or digits. "123\xff" becomes "123"
  // plus a 3-byte U+FFFD, which is 6 bytes. Three 2-byte letters are also 6. "12345\n\n" trims to
  // 5 bytes, and inner spaces are kept.
  const std::vector<Case> cases = {
      {"123456", true},
      {"123456\n", true},
      {"  123456 \r\n", true},
      {"\xc2\xa0" "123456\xe2\x80\x83", true},  // no-break and em spaces around it
      {"abcdef", true},
      {"12 345", true},
      {"\xc3\xa4\xc3\xb6\xc3\xbc", true},       // three two-byte letters
      {"123\xff", true},                         // one U+FFFD counts 3 bytes
      {"12345", false},
      {"1234567", false},
      {"12345\n\n", false},
      {"", false},
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", false},  // three characters, nine bytes
  };
  for (const Case& c : cases) EXPECT_EQ(code_has_six_bytes(dialog_answer(c.output)), c.passes) << c.output;
}

// zenity's entry text is not markup; it expands backslash sequences and takes
// "_" as a mnemonic mark, so only those are doubled.
TEST(SendTexts, CodePromptShowsTheNameAsWritten) {
  struct Case {
    std::string name, argument;
  };
  const std::vector<Case> cases = {
      {"Lab phone", "--text=Enter the 6-digit code shown on Lab phone"},
      {"<b>Kim</b> & \"Co\"", "--text=Enter the 6-digit code shown on <b>Kim</b> & \"Co\""},
      {"Kim_s_phone", "--text=Enter the 6-digit code shown on Kim__s__phone"},
      {"a\\nb\\\\", "--text=Enter the 6-digit code shown on a\\\\nb\\\\\\\\"},
      {"Größe 日本", "--text=Enter the 6-digit code shown on Größe 日本"},
      {"", "--text=Enter the 6-digit code shown on "},
  };
  for (const Case& c : cases) EXPECT_EQ(code_prompt_argument(c.name), c.argument) << c.name;
}

TEST(SendTexts, HubUrlAndWaitingToast) {
  EXPECT_EQ(phone_hub_url(lab_phone()), "http://192.168.1.20:53317");
  DiscoveredPeer peer = lab_phone();
  peer.port = 0;
  // Port 0 is still written into the URL.
  EXPECT_EQ(phone_hub_url(peer), "http://192.168.1.20:0");
  EXPECT_EQ(waiting_toast("Lab phone"), "Waiting for Lab phone to accept\u2026");
}

// Stand-in zenity, sender and notify-send. zenity answers from files the test
// writes: what each dialog prints and its exit status.
class SendFlow : public ::testing::Test {
 protected:
  // The default answers are a chosen path and code 123456, both with exit status 0.
  void SetUp() override {
    answer_file("/home/me/report.pdf\n", 0);
    answer_code("123456\n", 0);
    add_zenity();
    programs_.add("kestorwillow-send", record_args_to(dir() / "sender.args"));
    add_notify_send();
  }

  fs::path dir() const { return programs_.root(); }
  void answer_file(const std::string& out, int status) {
    write_bytes(dir() / "pick.out", out);
    write_bytes(dir() / "pick.rc", std::to_string(status));
  }
  void answer_code(const std::string& out, int status) {
    write_bytes(dir() / "entry.out", out);
    write_bytes(dir() / "entry.rc", std::to_string(status));
  }
  void add_zenity() {
    std::string d = dir().string();
    // The first argument picks pick or entry. Arguments are recorded and renamed to $kind.args, a
    // line goes to stderr, $kind.out is printed, and the exit status is read from $kind.rc. Exact
    // answers in the tests show the stderr line stays out of them.
    programs_.add("zenity",
                  "case \"$1\" in\n"
                  "--file-selection) kind=pick ;;\n"
                  "*) kind=entry ;;\n"
                  "esac\n" +
                      record_args_to(dir() / "zenity.tmp") + "mv " + sh_quote(d + "/zenity.tmp") + " " +
                      sh_quote(d) + "/$kind.args\n" + "echo noise >&2\ncat " + sh_quote(d) +
                      "/$kind.out\nexit $(cat " + sh_quote(d) + "/$kind.rc)\n");
  }
  void add_notify_send() {
    programs_.add("notify-send", record_args_to(dir() / "notify.tmp") + "mv " +
                                     sh_quote((dir() / "notify.tmp").string()) + " " +
                                     sh_quote((dir() / "notify.args").string()) + "\n");
  }

  std::optional<std::string> toast() const {
    if (!app_.toast) return std::nullopt;
    return app_.toast->text;
  }
  // Waits for notify.args, which appears only once its rename is done.
  std::vector<std::string> notification() {
    EXPECT_TRUE(test::wait_for_file(dir() / "notify.args"));
    return recorded_args(dir() / "notify.args");
  }
  // A dialog counts as asked when its args file exists.
  bool asked(const char* kind) const { return fs::exists(dir() / (std::string(kind) + ".args")); }

  test::StandInPrograms programs_;
  test::TempDir home_;
  // Declared after home_, so it is built from a path home_ already holds.
  test::ScopedEnv home_env_{"HOME", home_.path()};
  DesktopApp app_;
};

TEST_F(SendFlow, PathAndCodeStartTheSenderAndTheWaitingToast) {
  send_file_flow(app_, lab_phone());
  EXPECT_EQ(toast(), "Waiting for Lab phone to accept\u2026");
  // The picker is asked first, then the code prompt. The sender gets --hub, --code and the path in
  // that order.
  EXPECT_EQ(recorded_args(dir() / "pick.args"),
            (std::vector<std::string>{"--file-selection", "--title=KestorWillow"}));
  EXPECT_EQ(recorded_args(dir() / "entry.args"),
            (std::vector<std::string>{"--entry", "--title=KestorWillow",
                                      "--text=Enter the 6-digit code shown on Lab phone"}));
  EXPECT_EQ(notification(), (std::vector<std::string>{"KestorWillow", "Sent to Lab phone"}));
  EXPECT_EQ(recorded_args(dir() / "sender.args"),
            (std::vector<std::string>{"--hub", "http://192.168.1.20:53317", "--code", "123456",
                                      "/home/me/report.pdf"}));
}

TEST_F(SendFlow, SenderUnderHomeIsPreferred) {
  programs_.write_script(std::filesystem::path(home_.path()) / ".local/bin/kestorwillow-send",
                         record_args_to(dir() / "home-sender.args") + "exit 3\n");
  send_file_flow(app_, lab_phone());
  EXPECT_EQ(notification(), (std::vector<std::string>{"KestorWillow", "Send to Lab phone failed"}));
  EXPECT_EQ(recorded_args(dir() / "home-sender.args").at(3), "123456");
  EXPECT_FALSE(fs::exists(dir() / "sender.args"));
}

TEST_F(SendFlow, ADirectoryAtTheCandidateIsTakenAndFailsInTheWorker) {
  fs::create_directories(std::filesystem::path(home_.path()) / ".local/bin/kestorwillow-send");
  send_file_flow(app_, lab_phone());
  EXPECT_EQ(toast(), "Waiting for Lab phone to accept\u2026");
  EXPECT_EQ(notification(), (std::vector<std::string>{"KestorWillow", "Send to Lab phone failed"}));
  EXPECT_FALSE(fs::exists(dir() / "sender.args"));
}

TEST_F(SendFlow, DialogOutcomesThatEndTheFlow) {
  struct Case {
    const char* what;
    std::string file_out;
    int file_status;
    std::string code_out;
    int code_status;
    std::optional<std::string> toast;
    bool code_asked;
  };
  // A non-zero picker status cancels even after printing. A path of only white space, no-break
  // space included, ends with no toast. A non-zero code status cancels. A code of the wrong length
  // gives the wrong-code toast.
  const std::vector<Case> cases = {
      {"picker cancelled", "", 1, "123456", 0, kPickerCancelledToast, false},
      {"picker failed after printing", "/tmp/x\n", 5, "123456", 0, kPickerCancelledToast, false},
      {"only white space chosen", " \n\t\xc2\xa0\n", 0, "123456", 0, std::nullopt, false},
      {"code cancelled", "/tmp/x\n", 0, "", 1, kCodeCancelledToast, true},
      {"code cancelled after typing", "/tmp/x\n", 0, "123456\n", 1, kCodeCancelledToast, true},
      {"five digits", "/tmp/x\n", 0, "12345\n", 0, kWrongCodeToast, true},
      {"seven digits", "/tmp/x\n", 0, "1234567\n", 0, kWrongCodeToast, true},
      {"empty code", "/tmp/x\n", 0, "\n", 0, kWrongCodeToast, true},
      // Kept, the first 1 MiB of these would trim to a good answer.
      {"path past the bound", "/tmp/x" + std::string(1 << 20, ' ') + "\n", 0, "123456", 0, std::nullopt, false},
      {"code past the bound", "/tmp/x\n", 0, "123456" + std::string(1 << 20, ' ') + "\n", 0, kWrongCodeToast, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the args files and the toast on each pass, so asked() and toast() reflect this pass
    // only.
    fs::remove(dir() / "pick.args");
    fs::remove(dir() / "entry.args");
    app_.toast.reset();
    answer_file(c.file_out, c.file_status);
    answer_code(c.code_out, c.code_status);
    send_file_flow(app_, lab_phone());
    EXPECT_EQ(toast(), c.toast);
    EXPECT_TRUE(asked("pick"));
    EXPECT_EQ(asked("entry"), c.code_asked);
  }
  // No send was started: the waiting toast never showed, and no sender ran.
  EXPECT_FALSE(fs::exists(dir() / "sender.args"));
}

TEST_F(SendFlow, MissingZenityIsReportedLikeACancel) {
  fs::remove(dir() / "bin/zenity");
  // With zenity gone, the picker-cancelled toast replaces the earlier one.
  set_toast(app_, "older");
  send_file_flow(app_, lab_phone());
  EXPECT_EQ(toast(), kPickerCancelledToast);
}

TEST_F(SendFlow, CodesThatPass) {
  for (std::string code : {"  654321 \n", "abcdef\n", "12 345\n"}) {
    // Removing notify.args makes notification() wait for this pass's run.
    fs::remove(dir() / "notify.args");
    answer_code(code, 0);
    send_file_flow(app_, lab_phone());
    EXPECT_EQ(toast(), "Waiting for Lab phone to accept\u2026") << code;
    notification();
    // The sender gets the trimmed answer, for example "654321" without its spaces.
    EXPECT_EQ(recorded_args(dir() / "sender.args").at(3), dialog_answer(code));
  }
}

TEST_F(SendFlow, ThePathReachesTheWorkerRepairedAndTrimmed) {
  // The lone Latin-1 byte \xe9 is not valid UTF-8. It reaches the sender as U+FFFD, with the
  // trailing space and newline trimmed.
  answer_file("/home/me/caf\xe9 notes.txt \n", 0);
  send_file_flow(app_, lab_phone());
  notification();
  EXPECT_EQ(recorded_args(dir() / "sender.args").at(4), "/home/me/caf\xef\xbf\xbd notes.txt");
}

TEST_F(SendFlow, ANameFromTheNetworkStaysOneArgument) {
  DiscoveredPeer peer = lab_phone();
  // Markup, quotes and shell characters from the network.
  peer.name = "<span size='90000'>Kim</span> & \"Co\"; rm -rf ~ $(id) `id` *";
  send_file_flow(app_, peer);
  std::vector<std::string> entry = recorded_args(dir() / "entry.args");
  // The prompt and toast keep the name as written, since it has no "_" or "\". The notification
  // turns <, > and & into entities but leaves quotes and shell characters unchanged.
  ASSERT_EQ(entry.size(), 3u);
  EXPECT_EQ(entry[2], "--text=Enter the 6-digit code shown on " + peer.name);
  EXPECT_EQ(toast(), "Waiting for " + peer.name + " to accept\u2026");
  EXPECT_EQ(notification().at(1), "Sent to &lt;span size='90000'&gt;Kim&lt;/span&gt; &amp; \"Co\"; rm -rf ~ $(id) `id` *");
}

}  // namespace
}  // namespace kw
