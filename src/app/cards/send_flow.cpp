/*
 * Runs the send flow on the calling thread: a zenity file chooser, then a zenity code entry, each
 * waited for. A non-zero exit or a bad code sets a toast and stops. With a path and a six-byte
 * code, it sets the waiting toast and moves program, hub URL, code, path and name into a detached
 * worker thread, which then owns its own copies.
 */
#include "app/cards/send_flow.h"

#include <string>
#include <vector>

#include "app/cards/send_texts.h"
#include "app/desktop_app.h"
#include "app/toast.h"
#include "common/child_process.h"
#include "common/spawn_thread.h"
#include "send/send_worker.h"
#include "send/sender_program.h"

namespace kw {

namespace {

// One zenity dialog: its standard output is the answer; its standard error
// is read and thrown away.
ChildResult run_zenity(std::vector<std::string> args) {
  ChildCommand command;
  command.program = "zenity";
  command.args = std::move(args);
  command.out = ChildStream::Keep;
  command.err = ChildStream::Drain;
  return run_child(command);
}

}  // namespace

void send_file_flow(DesktopApp& app, const DiscoveredPeer& target) {
  ChildResult picked = run_zenity({"--file-selection", "--title=KestorWillow"});
  if (!picked.exited_with_zero()) {
    set_toast(app, kPickerCancelledToast);
    return;
  }
  // An answer past the bound is no path the dialog could have meant.
  std::string file_path = picked.cut ? std::string() : dialog_answer(picked.out);
  if (file_path.empty()) return;

  ChildResult entered = run_zenity({"--entry", "--title=KestorWillow", code_prompt_argument(target.name)});
  if (!entered.exited_with_zero()) {
    set_toast(app, kCodeCancelledToast);
    return;
  }
  std::string code = dialog_answer(entered.out);
  if (entered.cut || !code_has_six_bytes(code)) {
    set_toast(app, kWrongCodeToast);
    return;
  }

  std::string program = sender_program();
  std::string hub_url = phone_hub_url(target);
  set_toast(app, waiting_toast(target.name));
  spawn_detached([program = std::move(program), hub_url = std::move(hub_url), code = std::move(code),
                  file_path = std::move(file_path), name = target.name]() mutable {
    send_file_to_phone_worker(std::move(program), std::move(hub_url), std::move(code),
                              std::move(file_path), std::move(name));
  });
}

}  // namespace kw
