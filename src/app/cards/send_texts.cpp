/*
 * Builds the send flow's strings and checks the dialogs' answers.
 */
#include "app/cards/send_texts.h"

#include "common/unicode_trim.h"

namespace kw {

std::string peer_detail_text(const DiscoveredPeer& peer) {
  return peer.platform + " \u00b7 " + peer.short_tag;
}

std::string dialog_answer(std::string_view output) {
  return std::string(trim_white_space(repair_utf8(output)));
}

// Counts bytes, not digits: "12345é" is seven bytes and fails, while "abcdef" passes.
bool code_has_six_bytes(std::string_view code) { return code.size() == 6; }

std::string zenity_plain_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Backslash and underscore are written twice, so "my_phone" reaches zenity as "my__phone" and
    // shows as typed.
    if (c == '\\' || c == '_') out += c;
    out += c;
  }
  return out;
}

std::string code_prompt_argument(std::string_view phone_name) {
  return "--text=Enter the 6-digit code shown on " + zenity_plain_text(phone_name);
}

std::string phone_hub_url(const DiscoveredPeer& peer) {
  return "http://" + peer.addr + ":" + std::to_string(peer.port);
}

std::string waiting_toast(std::string_view phone_name) {
  return "Waiting for " + std::string(phone_name) + " to accept\u2026";
}

}  // namespace kw
