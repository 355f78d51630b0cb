#pragma once

// The hub's answers for the benchmarks: a small hub, and a large one with
// 200 sessions, 500 trusted devices and 10,000 received files, and one
// with a long Chinese text.
#include <string>

#include "hub/hub_snapshot.h"

namespace kw::bench {

struct HubBodies {
  std::string pairing, sessions, trusted, notifications, clipboard, files;
};

HubSnapshot large_snapshot();
// The large snapshot with every name and text in Chinese (from 3,000
// ideographs), as a user whose devices and files are named in it sees it.
HubSnapshot cjk_names_snapshot();
// 1 MiB of Chinese words (2 to 9 characters from the first `characters`
// ideographs, in a random order), as in a long chat export: every screen of
// it brings characters not drawn before; 20,000 are more than the glyph
// cache holds.
std::string mebibyte_of_chinese(unsigned characters = 20000);
// A pairing and one notification whose text is mebibyte_of_chinese().
HubSnapshot long_chinese_snapshot(unsigned characters = 20000);
HubBodies hub_bodies(const HubSnapshot& snapshot);

}  // namespace kw::bench
