/*
 * Tests send_outcome_message and send_file_to_phone_worker by installing shell scripts as the
 * sender and as notify-send, then reading back what they recorded. The fixture's scripts write
 * their arguments to files and append event names to one shared log, so each test can check the
 * arguments every program got, the notification text, and the order in which the programs ran. The
 * worker is expected to call the sender with --hub, the URL, --code, the code and the file path,
 * and then notify-send with KestorWillow and the outcome message.
 */
#include "send/send_worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/stand_in_programs.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::recorded_args;
using test::record_args_to;
using test::sh_quote;
using test::StandInPrograms;

// Expected messages keep the name byte for byte except that &, < and > become entities; quotes
// stay as they are, and an empty name leaves the gap in the sentence.
TEST(SendOutcomeMessage, NamesTheDeviceAsWritten) {
  struct Case {
    bool sent;
    std::string name;
    std::string message;
  };
  const std::vector<Case> cases = {
      {true, "Lab phone", "Sent to Lab phone"},
      {false, "Lab phone", "Send to Lab phone failed"},
      {true, "", "Sent to "},
      {false, "", "Send to  failed"},
      {true, "Kim's \"Pixel\"  7", "Sent to Kim's \"Pixel\"  7"},
      {true, "Größe · 日本", "Sent to Größe · 日本"},
      // Notification bodies are read as markup: the name must not add any.
      {true, "<b>Bold</b>", "Sent to &lt;b&gt;Bold&lt;/b&gt;"},
      {false, "A & B", "Send to A &amp; B failed"},
      {true, "&amp;", "Sent to &amp;amp;"},
      {true, "<a href=\"x\">tap</a>", "Sent to &lt;a href=\"x\"&gt;tap&lt;/a&gt;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(send_outcome_message(c.sent, c.name), c.message) << c.name;
}

// A stand-in sender and notify-send that record their arguments and the order
// in which they ran.
class SendWorker : public ::testing::Test {
 protected:
  fs::path sender_args() const { return programs.root() / "sender.args"; }
  fs::path notify_args() const { return programs.root() / "notify.args"; }
  fs::path events() const { return programs.root() / "events"; }
  // Only the path is shell-quoted, so event names passed here must be plain words.
  std::string log(const std::string& event) const {
    return "echo " + event + " >> " + sh_quote(events().string()) + "\n";
  }

  void add_sender(const std::string& ending, const std::string& name = "kestorwillow-send") {
    programs.add(name, sender_script(ending));
  }
  // The sleep between the two log lines leaves a window: a worker that notified before the sender
  // ended would log notify between sender-start and sender-end.
  std::string sender_script(const std::string& ending) const {
    return record_args_to(sender_args()) + log("sender-start") + "sleep 0.1\n" +
           log("sender-end") + ending;
  }
  void add_notify_send() {
    programs.add("notify-send", record_args_to(notify_args()) + log("notify"));
  }

  // The tests read the recorded files as soon as this returns, so they expect both programs to
  // have finished by then.
  void run(const std::string& program = "kestorwillow-send", const std::string& name = "Lab phone") {
    send_file_to_phone_worker(program, "http://192.168.1.20:53317", "123456",
                              "/home/me/report.pdf", name);
  }

  std::vector<std::string> expected_sender_args() const {
    return {"--hub", "http://192.168.1.20:53317", "--code", "123456", "/home/me/report.pdf"};
  }

  StandInPrograms programs;
};

// Only exit status 0 is expected to count as sent; any other status, or death by a signal, is a
// failure.
TEST_F(SendWorker, NotifiesOnlyAnExitWithStatusZeroAsSent) {
  struct Case {
    std::string ending;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"exit 0", "Sent to Lab phone"},
      {"exit 1", "Send to Lab phone failed"},
      {"exit 255", "Send to Lab phone failed"},
      {"kill -TERM $$", "Send to Lab phone failed"},
      {"kill -KILL $$", "Send to Lab phone failed"},
      // Standard input is the null device, so this ends at once.
      {"cat > /dev/null; exit 0", "Sent to Lab phone"},
      // Far more output than a pipe holds, on both streams, all drained.
      {"head -c 3000000 /dev/zero >&2; head -c 3000000 /dev/zero; exit 0", "Sent to Lab phone"},
  };
  add_notify_send();
  for (const Case& c : cases) {
    // Removing the log keeps the order check to this case's run alone.
    fs::remove(events());
    // The sender script is rewritten with this case's ending before each run.
    add_sender(c.ending);
    run();
    EXPECT_EQ(recorded_args(sender_args()), expected_sender_args()) << c.ending;
    EXPECT_EQ(recorded_args(notify_args()), (std::vector<std::string>{"KestorWillow", c.message}))
        << c.ending;
    // The notification comes only once the sender has ended.
    EXPECT_EQ(read_file(events()), "sender-start\nsender-end\nnotify\n") << c.ending;
  }
}

// Three programs that cannot be executed: a bare name found nowhere on PATH, a path to nothing,
// and a path to a directory; each must still produce the failed notification.
TEST_F(SendWorker, SenderThatCannotStartIsAFailure) {
  add_notify_send();
  // This directory sits at the exact path the third case names.
  fs::create_directories(programs.root() / "home" / ".local" / "bin" / "kestorwillow-send");
  const std::vector<std::string> programs_tried = {
      "kestorwillow-send",                                                    // not on PATH
      (programs.root() / "nowhere" / ".local/bin/kestorwillow-send").string(),  // no such file
      (programs.root() / "home" / ".local/bin/kestorwillow-send").string(),     // a directory
  };
  for (const std::string& program : programs_tried) {
    // Clearing the record means a notification left by the previous case cannot pass this case's
    // check.
    fs::remove(notify_args());
    run(program);
    EXPECT_EQ(recorded_args(notify_args()),
              (std::vector<std::string>{"KestorWillow", "Send to Lab phone failed"}))
        << program;
  }
}

// A program name containing a slash is expected to be executed from that path rather than looked
// up on PATH; the PATH copy exits 1, so running it would produce the failed message.
TEST_F(SendWorker, ProgramWithSlashIsRunAsThatPath) {
  add_notify_send();
  add_sender("exit 1");  // the one on PATH must not be the one that runs
  fs::path home_sender = programs.root() / "home" / ".local" / "bin" / "kestorwillow-send";
  programs.write_script(home_sender, sender_script("exit 0"));
  run(home_sender.string());
  EXPECT_EQ(recorded_args(sender_args()), expected_sender_args());
  EXPECT_EQ(recorded_args(notify_args()),
            (std::vector<std::string>{"KestorWillow", "Sent to Lab phone"}));
}

// Quotes, spaces, a shell substitution and markup must each arrive as one literal argument, so no
// shell may interpret them; only the notification text gets its markup escaped.
TEST_F(SendWorker, EveryTextReachesItsProgramAsOneArgument) {
  add_notify_send();
  add_sender("exit 0");
  const std::string name = "Kim's \"Pixel\" <i>7</i> & co";
  const std::string path = "/home/me/My \"files\"/it's <here> & $(there).txt";
  send_file_to_phone_worker("kestorwillow-send", "http://10.0.0.5:8080", "12 456", path, name);
  EXPECT_EQ(recorded_args(sender_args()),
            (std::vector<std::string>{"--hub", "http://10.0.0.5:8080", "--code", "12 456", path}));
  EXPECT_EQ(recorded_args(notify_args()),
            (std::vector<std::string>{"KestorWillow",
                                      "Sent to Kim's \"Pixel\" &lt;i&gt;7&lt;/i&gt; &amp; co"}));
}

// No notify-send script is added here; the sender must still run, and the log must end without
// notify.
TEST_F(SendWorker, SenderStillRunsWithoutNotifySend) {
  add_sender("exit 0");
  run();
  EXPECT_EQ(recorded_args(sender_args()), expected_sender_args());
  EXPECT_EQ(read_file(events()), "sender-start\nsender-end\n");
}

// notify-send is first killed by a signal, then exits with 2; both runs must still happen in full,
// so neither failure may stop the worker.
TEST_F(SendWorker, NotifySendFailingChangesNothing) {
  add_sender("exit 0");
  programs.add("notify-send", log("notify") + "kill -TERM $$");
  run();
  programs.add("notify-send", log("notify") + "exit 2");
  run();
  EXPECT_EQ(read_file(events()), "sender-start\nsender-end\nnotify\nsender-start\nsender-end\nnotify\n");
}

// The scripts write to stdout and stderr; descriptors 1 and 2 are redirected to files around run()
// so the test sees that only notify-send's output reaches this process.
TEST_F(SendWorker, SenderOutputIsDiscardedAndNotifySendUsesOurStreams) {
  add_sender("echo sender-out; echo sender-err >&2; exit 0");
  programs.add("notify-send", "echo \"notify-out $2\"; echo notify-err >&2");
  fs::path out_file = programs.root() / "out";
  fs::path err_file = programs.root() / "err";
  int out_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(out_fd, 0);
  ASSERT_GE(err_fd, 0);
  // Both C and C++ buffers are flushed before the descriptors are swapped, so earlier test output
  // cannot land in the files.
  std::fflush(nullptr);
  std::cout.flush();
  // Copies of the real stdout and stderr, restored right after run().
  int saved_out = ::dup(1);
  int saved_err = ::dup(2);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  run();
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  for (int fd : {saved_out, saved_err, out_fd, err_fd}) ::close(fd);
  EXPECT_EQ(read_file(out_file), "notify-out Sent to Lab phone\n");
  EXPECT_EQ(read_file(err_file), "notify-err\n");
}

// Each sender touches a file named after its fourth argument, which is the code, and waits until
// two files exist, giving up after about 400 × 0.05 s = 20 s; both sends succeed only if the two
// workers run at the same time.
TEST_F(SendWorker, TwoSendsRunSideBySide) {
  fs::path gate = programs.root() / "gate";
  fs::create_directories(gate);
  // Each sender waits until the other one has started too; alone it gives up and fails.
  programs.add("kestorwillow-send",
               "touch " + sh_quote(gate.string()) + "/\"$4\"\n"
               "i=0\n"
               "while [ \"$(ls " + sh_quote(gate.string()) + " | wc -l)\" -lt 2 ]; do\n"
               "  i=$((i+1)); [ $i -gt 400 ] && exit 1; sleep 0.05\n"
               "done\n"
               "exit 0");
  // $2 is the message, because the first argument is KestorWillow.
  programs.add("notify-send", "echo \"$2\" >> " + sh_quote(events().string()));
  std::thread first(send_file_to_phone_worker, "kestorwillow-send", "http://10.0.0.5:1", "111111",
                    "/a", "Phone A");
  std::thread second(send_file_to_phone_worker, "kestorwillow-send", "http://10.0.0.6:1", "222222",
                     "/b", "Phone B");
  first.join();
  second.join();
  std::string notes = read_file(events());
  // The two sends may finish in either order.
  EXPECT_TRUE(notes == "Sent to Phone A\nSent to Phone B\n" || notes == "Sent to Phone B\nSent to Phone A\n")
      << notes;
}

}  // namespace
}  // namespace kw
