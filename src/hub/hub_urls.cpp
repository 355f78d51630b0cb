/*
 * Builds hub URLs by joining the base with a fixed path, passing each identifier through
 * percent_encode_path_segment so that it stays a single path segment.
 */
#include "hub/hub_urls.h"

namespace kw {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

std::string joined(std::string_view base, std::string_view path) {
  std::string url;
  url.reserve(base.size() + path.size());
  url.append(base);
  url.append(path);
  return url;
}

}  // namespace

std::string percent_encode_path_segment(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // A dot segment would be taken as "this" or "parent" directory.
  if (id == "." || id == "..") return id.size() == 1 ? "%2E" : "%2E%2E";
  std::string out;
  out.reserve(id.size());
  // Only the exact "." and ".." are special: "..." or ".a" pass through unchanged, since dots are
  // unreserved.
  for (char ch : id) {
    auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      // Each byte yields two hex digits, high nibble first: '/' (0x2F) gives "%2F", and the bytes
      // 0xC3 0xA9 give "%C3%A9".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string session_action_url(std::string_view base, std::string_view session_id,
                               std::string_view action) {
  std::string url = joined(base, "/api/sessions/");
  url += percent_encode_path_segment(session_id);
  url += '/';
  url.append(action);
  return url;
}

std::string trusted_device_url(std::string_view base, std::string_view id) {
  return joined(base, "/api/trusted/") + percent_encode_path_segment(id);
}

std::string clipboard_url(std::string_view base) { return joined(base, "/api/clipboard"); }

std::string notifications_url(std::string_view base) { return joined(base, "/api/notifications"); }

}  // namespace kw
