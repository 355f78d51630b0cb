/*
 * Runs one send to a phone as a child process and reports the result through a desktop
 * notification. send_file_to_phone_worker starts the sender with the hub, code and file and waits
 * for it. It then builds the notification text with send_outcome_message, which passes the device
 * name through escape_notification_markup first.
 */
#include "send/send_worker.h"

#include <utility>

#include "common/child_process.h"

namespace kw {

std::string escape_notification_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Only the three markup characters change; quotes, non-ASCII bytes and every other byte are
  // copied as they are.
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string send_outcome_message(bool sent, std::string_view device_name) {
  std::string name = escape_notification_markup(device_name);
  return sent ? "Sent to " + name : "Send to " + name + " failed";
}

void send_file_to_phone_worker(std::string program, std::string hub_url, std::string code,
                               std::string file_path, std::string device_name) {
  ChildCommand sender;
  sender.program = std::move(program);
  sender.args = {"--hub", std::move(hub_url), "--code", std::move(code), std::move(file_path)};
  sender.out = ChildStream::Drain;
  sender.err = ChildStream::Drain;
  // Only an exit with status 0 counts as sent.
  bool sent = run_child(sender).exited_with_zero();

  ChildCommand notify;
  notify.program = "notify-send";
  notify.args = {"KestorWillow", send_outcome_message(sent, device_name)};
  // Nobody else would hear of a failed notification, so its outcome is dropped.
  run_child(notify);
}

}  // namespace kw
