// A loopback hub for window_bench.sh, serving one of the states a user
// leaves the window in, until it is killed. Prints the hub's base URL, then
// the port of a loopback LocalSend bridge (0 when the state has none).
//
//   bench_hub [small|large|clipboard|chinese|prompt|inbox|usual|changing|long|long-FIELD|chinese-text]
//
//   small      a pairing only
//   large      200 sessions, 500 trusted devices, 10,000 files
//   clipboard  a pairing, one session and a clipboard text: the clipboard's
//              text box lies below the 960-point window
//   chinese    a pairing and 12 notifications in Chinese
//   prompt     a pairing, and a bridge that only probes and sees two
//              devices: the enable-receiving prompt opens
//   inbox      a pairing and 30 sessions
//   usual      a pairing, two sessions and a clipboard text
//   changing   new data on every poll: a new pairing link, sessions,
//              clipboard text, and notifications bringing new CJK characters
//   long       the usual hub (a pairing, sessions, a trusted device, a
//              notification, a clipboard text) with a 1 MiB text in every
//              field the cards show: the pairing name, a session's sender and
//              file name, the device name, the notification's title and text,
//              the clipboard's source and text (one paragraph of words)
//   long-FIELD the usual hub with a 1 MiB text in that field only: pairing,
//              sender, file, device, title, text, source, clipboard
//   chinese-text  a pairing and a notification whose text is 1 MiB of
//              Chinese words from 20,000 characters
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench_snapshot.h"
#include "support/loopback_http_server.h"

namespace {

using kw::HubSnapshot;
using kw::test::LoopbackHttpServer;
using kw::test::Reply;

kw::Pairing bench_pairing(const std::string& code) {
  return kw::Pairing{"Bench desk", "linux", code, "kestorwillow://pair?host=127.0.0.1&port=5134&code=" + code,
                     "/home/bench/Downloads"};
}

kw::Session bench_session(int i, int files) {
  kw::Session s;
  s.sessionId = "session-" + std::to_string(i);
  s.sender = "Phone " + std::to_string(i);
  for (int f = 0; f < files; ++f) {
    s.files.push_back(kw::FileMeta{"IMG_" + std::to_string(1000 + i * 10 + f) + ".jpg",
                                   static_cast<std::uint64_t>(1000000 + f * 12345), std::nullopt});
    s.totalSize += s.files.back().size;
  }
  return s;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

const char* const kChineseLines[] = {
    "今晚八点在老地方见", "文件已经发送到你的电脑", "请查看附件中的照片",
    "明天的会议改到下午三点", "快递已放在门口", "记得带上充电器",
};

std::string mebibyte_of_words() {
  std::string text;
  while (text.size() < (1u << 20)) text += "ordinary words in one long paragraph ";
  text.resize(1u << 20);
  return text;
}

// The usual hub, with 1 MiB in `field` ("" for every field).
HubSnapshot long_state(const std::string& field) {
  const std::string big = mebibyte_of_words();
  const auto pick = [&](const char* name, std::string usual) { return field.empty() || field == name ? big : usual; };
  HubSnapshot s;
  s.pairing = bench_pairing("482913");
  s.pairing->name = pick("pairing", s.pairing->name);
  s.sessions.push_back(bench_session(1, 2));
  kw::Session long_session = bench_session(2, 1);
  long_session.sender = pick("sender", long_session.sender);
  long_session.files[0].name = pick("file", long_session.files[0].name);
  s.sessions.push_back(long_session);
  s.trusted.push_back(kw::Trusted{"device-1", pick("device", "Pixel 8"), "android"});
  s.notifications.push_back(kw::NotificationView{"Messages", pick("title", "Anna"), pick("text", "See you at 8")});
  s.clipboard = kw::ClipboardEntry{pick("clipboard", "Shared text from the phone\nwith a second line"),
                                   pick("source", "Phone 1"), 1700000000000ull};
  return s;
}

HubSnapshot fixed_state(const std::string& name) {
  HubSnapshot s;
  if (name == "large") return kw::bench::large_snapshot();
  if (name == "long") return long_state("");
  if (name == "chinese-text") return kw::bench::long_chinese_snapshot();
  if (name.rfind("long-", 0) == 0) return long_state(name.substr(5));
  s.pairing = bench_pairing("482913");
  if (name == "clipboard") {
    s.sessions.push_back(bench_session(1, 2));
    s.clipboard = kw::ClipboardEntry{"Shared text from the phone\nwith a second line", "Phone 1", 1700000000000ull};
  } else if (name == "chinese") {
    for (int i = 0; i < 12; ++i) {
      s.notifications.push_back(kw::NotificationView{"微信", "张伟 " + std::to_string(i), kChineseLines[i % 6]});
    }
  } else if (name == "inbox") {
    for (int i = 0; i < 30; ++i) s.sessions.push_back(bench_session(i, 1 + i % 3));
  } else if (name == "usual") {
    for (int i = 0; i < 2; ++i) s.sessions.push_back(bench_session(i, 2));
    s.clipboard = kw::ClipboardEntry{"Shared text from the phone", "Phone 1", 1700000000000ull};
  }
  return s;
}

// Generation `g` of the changing hub: everything differs from g - 1, and
// its notifications carry 24 CJK characters not sent before.
HubSnapshot changing_state(unsigned g) {
  HubSnapshot s;
  char code[8];
  std::snprintf(code, sizeof code, "%06u", (g * 7919u) % 1000000u);
  s.pairing = bench_pairing(code);
  for (unsigned i = 0; i < 1 + g % 4; ++i) s.sessions.push_back(bench_session(static_cast<int>(g * 4 + i), 2));
  s.clipboard = kw::ClipboardEntry{"Clipboard text number " + std::to_string(g), "Phone 1",
                                   1700000000000ull + g * 2000ull};
  for (unsigned n = 0; n < 3; ++n) {
    std::string text;
    for (unsigned k = 0; k < 8; ++k) text += utf8(0x4E00 + (g * 24 + n * 8 + k) % 20000);
    s.notifications.push_back(kw::NotificationView{"Messages", "Message " + std::to_string(g), text});
  }
  return s;
}

void serve(LoopbackHttpServer& hub, const HubSnapshot& s) {
  kw::bench::HubBodies b = kw::bench::hub_bodies(s);
  hub.on("/api/pairing", Reply::json(200, b.pairing));
  hub.on("/api/sessions", Reply::json(200, b.sessions));
  hub.on("/api/trusted", Reply::json(200, b.trusted));
  hub.on("/api/notifications", Reply::json(200, b.notifications));
  hub.on("/api/clipboard", Reply::json(200, b.clipboard));
  hub.on("/api/files", Reply::json(200, b.files));
}

// Each endpoint answers from the generation of the moment: a new one every
// second, so every poll (2 s apart) finds everything new.
void serve_changing(LoopbackHttpServer& hub) {
  const auto start = std::chrono::steady_clock::now();
  auto bodies = [start] {
    auto g = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    return kw::bench::hub_bodies(changing_state(static_cast<unsigned>(g)));
  };
  using Body = std::string kw::bench::HubBodies::*;
  const std::pair<const char*, Body> routes[] = {
      {"/api/pairing", &kw::bench::HubBodies::pairing},
      {"/api/sessions", &kw::bench::HubBodies::sessions},
      {"/api/trusted", &kw::bench::HubBodies::trusted},
      {"/api/notifications", &kw::bench::HubBodies::notifications},
      {"/api/clipboard", &kw::bench::HubBodies::clipboard},
      {"/api/files", &kw::bench::HubBodies::files},
  };
  for (const auto& [path, body] : routes) {
    hub.on(path, [bodies, body](const kw::test::RecordedRequest&) { return Reply::json(200, bodies().*body); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string state = argc > 1 ? argv[1] : "small";
  LoopbackHttpServer hub;
  std::unique_ptr<LoopbackHttpServer> bridge;
  if (state == "changing") {
    serve_changing(hub);
  } else {
    serve(hub, fixed_state(state));
  }
  if (state == "prompt") {
    bridge = std::make_unique<LoopbackHttpServer>();
    bridge->on("/admin/status", Reply::json(200, R"({"mode":"probe","peers":[{},{}],"autoAccept":false})"));
  }
  std::printf("%s\n%d\n", hub.base_url().c_str(), bridge ? static_cast<int>(bridge->port()) : 0);
  std::fflush(stdout);
  for (;;) pause();
}
