/*
 * Builds the hub states the benchmarks serve and turns any of them into the six JSON answers a hub
 * gives. The snapshots come from literals and two fixed-seed linear congruential generators, so
 * each run yields the same bytes. cjk_names_snapshot starts from large_snapshot and only rewrites
 * its names and texts.
 */
#include "bench_snapshot.h"

#include <nlohmann/json.hpp>

#include "common/utf8_encode.h"

namespace kw::bench {

HubSnapshot large_snapshot() {
  HubSnapshot s;
  s.pairing = Pairing{"Bench desk", "linux", "482913", "kestorwillow://pair?host=127.0.0.1&port=5134&code=482913",
                      "/home/bench/Downloads"};
  for (int i = 0; i < 200; ++i) {
    Session session;
    session.sessionId = "session-" + std::to_string(i);
    session.sender = "Phone " + std::to_string(i);
    for (int f = 0; f < 6; ++f) {
      // Every session carries the same six names, IMG_1000 to IMG_1005, so totalSize is 6 ×
      // 1,000,000 + 12,345 × (0+1+…+5) = 6,185,175 for each.
      session.files.push_back(FileMeta{"IMG_" + std::to_string(1000 + f) + ".jpg",
                                       static_cast<std::uint64_t>(1000000 + f * 12345), std::nullopt});
      session.totalSize += session.files.back().size;
    }
    s.sessions.push_back(session);
  }
  for (int i = 0; i < 500; ++i) {
    // Odd indices are android and even ones linux, 250 of each.
    s.trusted.push_back(Trusted{"device-" + std::to_string(i), "Device " + std::to_string(i),
                                i % 2 ? "android" : "linux"});
  }
  for (int i = 0; i < 50; ++i) {
    s.notifications.push_back(NotificationView{"Messages", "Message " + std::to_string(i), "See you at eight"});
  }
  s.clipboard = ClipboardEntry{"Shared text from the phone", "Phone 1", 1700000000000ull};
  for (int i = 0; i < 10000; ++i) {
    // Sizes are i × 4096, so file-0 has size 0.
    s.files.push_back(FileEntry{"/home/bench/Downloads/file-" + std::to_string(i) + ".bin",
                                static_cast<std::uint64_t>(i) * 4096});
  }
  return s;
}

HubSnapshot cjk_names_snapshot() {
  HubSnapshot s = large_snapshot();
  // One seed runs through every call of `name`, so each name depends on all the calls before it;
  // reordering the loops below changes every later name.
  unsigned seed = 54321;
  const auto name = [&](unsigned length) {
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Drops the low 8 bits of the state and maps the rest onto 3,000 ideographs from U+4E00.
      append_utf8(text, 0x4E00 + ((seed >> 8) & 0xFFFFFF) % 3000);
    }
    return text;
  };
  for (Session& session : s.sessions) {
    session.sender = name(6);
    for (FileMeta& f : session.files) f.name = name(8) + ".jpg";
  }
  for (Trusted& t : s.trusted) t.name = name(10);
  for (NotificationView& n : s.notifications) {
    n.title = name(6);
    n.text = name(24);
  }
  s.clipboard.text = name(40);
  for (FileEntry& f : s.files) f.path = "/home/bench/" + name(4) + "/" + name(8) + ".bin";
  return s;
}

std::string mebibyte_of_chinese(unsigned characters) {
  std::string text;
  unsigned seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  while (text.size() < (1u << 20)) {
    // Words run from 2 to 9 characters.
    const unsigned length = 2 + next() % 8;
    for (unsigned i = 0; i < length; ++i) append_utf8(text, 0x4E00 + next() % characters);
    // About one word in six ends with the ideographic full stop instead of a space.
    text += next() % 6 == 0 ? "\u3002" : " ";
  }
  // Cut at a character's start, within 1 MiB.
  std::size_t end = 1u << 20;
  while ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // The loop above steps back over continuation bytes (10xxxxxx), so `end` is a character's first
  // byte and no character is cut. When the text is exactly 1 MiB, text[end] is the terminating
  // null, which stops the loop at once.
  text.resize(end);
  return text;
}

HubSnapshot long_chinese_snapshot(unsigned characters) {
  HubSnapshot s;
  s.pairing = Pairing{"Bench desk", "linux", "482913", "kestorwillow://pair?host=127.0.0.1&port=5134&code=482913",
                      "/home/bench/Downloads"};
  s.notifications.push_back(NotificationView{"Messages", "Export", mebibyte_of_chinese(characters)});
  return s;
}

HubBodies hub_bodies(const HubSnapshot& s) {
  using nlohmann::json;
  HubBodies b;
  // The pairing body is written only when the snapshot has a pairing; every list below is always
  // written, so an empty list gives "[]".
  if (s.pairing) {
    b.pairing = json{{"name", s.pairing->name}, {"platform", s.pairing->platform},
                     {"pairCode", s.pairing->pairCode}, {"pairUrl", s.pairing->pairUrl},
                     {"downloadDir", s.pairing->downloadDir}}.dump();
  }
  json sessions = json::array();
  for (const Session& session : s.sessions) {
    json files = json::array();
    // Only name and size are written for each file.
    for (const FileMeta& f : session.files) files.push_back({{"name", f.name}, {"size", f.size}});
    sessions.push_back({{"sessionId", session.sessionId}, {"sender", session.sender}, {"files", files},
                        {"totalSize", session.totalSize}});
  }
  b.sessions = sessions.dump();
  json trusted = json::array();
  for (const Trusted& t : s.trusted) trusted.push_back({{"id", t.id}, {"name", t.name}, {"platform", t.platform}});
  b.trusted = trusted.dump();
  json notifications = json::array();
  for (const NotificationView& n : s.notifications) {
    notifications.push_back({{"app", n.app}, {"title", n.title}, {"text", n.text}});
  }
  b.notifications = notifications.dump();
  // The clipboard is always written, even with empty text.
  b.clipboard = json{{"text", s.clipboard.text}, {"source", s.clipboard.source},
                     {"updatedAt", s.clipboard.updatedAt}}.dump();
  json files = json::array();
  for (const FileEntry& f : s.files) files.push_back({{"path", f.path}, {"size", f.size}});
  b.files = files.dump();
  return b;
}

}  // namespace kw::bench
