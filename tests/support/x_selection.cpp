#include "support/x_selection.h"

#include <signal.h>

#include <fstream>
#include <thread>

namespace kw::test {

using namespace std::chrono_literals;

XclipOwner::XclipOwner(const XvfbDisplay& display, const std::string& selection, const std::string& bytes,
                       const std::string& target) {
  std::string file = dir_.path() + "/bytes";
  std::ofstream(file, std::ios::binary) << bytes;
  ProcessSpec spec;
  spec.argv = {"xclip", "-quiet", "-selection", selection};
  if (!target.empty()) spec.argv.insert(spec.argv.end(), {"-t", target});
  spec.argv.insert(spec.argv.end(), {"-i", file});
  spec.env = {display.env()};
  process_ = std::make_unique<TestProcess>(spec);
  auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until && process_->running()) {
    if (paste(display, selection, "TARGETS").status == 0) {
      ok_ = true;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
}

XclipOwner::~XclipOwner() {
  resume();  // a stopped program would not see the end signal
  process_->stop();
}

void XclipOwner::pause() { kill(process_->pid(), SIGSTOP); }
void XclipOwner::resume() { kill(process_->pid(), SIGCONT); }

ToolResult paste(const XvfbDisplay& display, const std::string& selection, const std::string& target) {
  std::vector<std::string> argv = {"xclip", "-o", "-selection", selection};
  if (!target.empty()) argv.insert(argv.end(), {"-t", target});
  return run_tool(argv, {display.env()}, 10s);
}

std::string paste_until(const XvfbDisplay& display, const std::string& selection, const std::string& text,
                        std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  std::string last;
  while ((last = paste(display, selection).out) != text && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(50ms);
  }
  return last;
}

std::string sample_text(std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0;; ++i) {
    std::string line = "line " + std::to_string(i) + " \u00e9\u2713\n";
    if (text.size() + line.size() > size) break;
    text += line;
  }
  text.append(size - text.size(), 'x');
  return text;
}

void set_cut_buffer(const XvfbDisplay& display, const std::string& text) {
  run_tool({"xprop", "-root", "-f", "CUT_BUFFER0", "8s", "-set", "CUT_BUFFER0", text}, {display.env()}, 10s);
}

}  // namespace kw::test
