#include "bridge/bridge_status.h"

#include <nlohmann/json.hpp>

namespace kw {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxDepth = 128;

// Streams the body once, keeping only the three members of a top-level
// object; nothing is built, and depth is counted rather than recursed.
class StatusSax {
 public:
  BridgeStatus status{"?", 0, true, false};

  bool null() { return value(); }
  bool boolean(bool b) {
    value();
    if (at_member(Member::AutoAccept)) status.auto_accept = b;
    return true;
  }
  bool number_integer(json::number_integer_t) { return value(); }
  bool number_unsigned(json::number_unsigned_t) { return value(); }
  bool number_float(json::number_float_t, const json::string_t&) { return value(); }
  bool string(json::string_t& s) {
    value();
    if (at_member(Member::Mode)) status.mode = std::move(s);
    return true;
  }
  bool binary(json::binary_t&) { return value(); }

  bool start_object(std::size_t) {
    if (depth_ == 0) top_is_object_ = true;
    value();
    return enter();
  }
  bool key(json::string_t& k) {
    if (depth_ == 1) {
      member_ = k == "mode" ? Member::Mode
              : k == "peers" ? Member::Peers
              : k == "autoAccept" ? Member::AutoAccept
                                  : Member::Other;
    }
    return true;
  }
  bool end_object() { return leave(); }
  bool start_array(std::size_t) {
    value();
    if (at_member(Member::Peers)) counting_peers_ = true;
    return enter();
  }
  bool end_array() { return leave(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  enum class Member { Other, Mode, Peers, AutoAccept };

  bool at_member(Member m) const { return top_is_object_ && depth_ == 1 && member_ == m; }

  // Every value, scalar or container, passes here before its own handling:
  // a member value resets what an earlier duplicate of that member set, and
  // a direct element of the "peers" array is counted.
  bool value() {
    if (top_is_object_ && depth_ == 1) {
      switch (member_) {
        case Member::Mode: status.mode = "?"; break;
        case Member::Peers: status.peer_count = 0; break;
        case Member::AutoAccept: status.auto_accept = false; break;
        case Member::Other: break;
      }
    } else if (counting_peers_ && depth_ == 2) {
      ++status.peer_count;
    }
    return true;
  }
  bool enter() { return ++depth_ <= kMaxDepth; }
  bool leave() {
    if (--depth_ == 1) counting_peers_ = false;
    return true;
  }

  std::size_t depth_ = 0;
  bool top_is_object_ = false;
  bool counting_peers_ = false;
  Member member_ = Member::Other;
};

}  // namespace

BridgeStatus bridge_status_unreachable() { return BridgeStatus{}; }

std::optional<BridgeStatus> read_bridge_status(std::string_view body) {
  // The parser would skip a byte order mark; a JSON text has none.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  // It would also take a NUL byte for the end of the input and ignore what
  // follows; a NUL is never part of a JSON text.
  if (body.find('\0') != std::string_view::npos) return std::nullopt;
  StatusSax sax;
  if (!json::sax_parse(body.begin(), body.end(), &sax, json::input_format_t::json,
                       /*strict=*/true, /*ignore_comments=*/false))
    return std::nullopt;
  return sax.status;
}

}  // namespace kw
