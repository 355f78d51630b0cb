/*
 * Holds the HTTP/1.1 helpers the client uses: a strict status-line parser, the choice of method
 * after a redirect, and a Basic Authorization value built by base64-encoding "user:password".
 */
#include "hub/http_rules.h"

namespace kw {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> parse_status_line(std::string_view line) {
  // Twelve bytes is the shortest form, "HTTP/1.1 200"; a reason phrase, if any, must follow a
  // single space.
  if (line.size() < 12) return std::nullopt;
  std::string_view version = line.substr(0, 8);
  if (version.substr(0, 5) != "HTTP/" || !is_digit(version[5]) || version[6] != '.' ||
      !is_digit(version[7]))
    return std::nullopt;
  if (line[8] != ' ' || !is_digit(line[9]) || !is_digit(line[10]) || !is_digit(line[11]))
    return std::nullopt;
  if (line.size() > 12) {
    if (line[12] != ' ') return std::nullopt;
    for (char c : line.substr(13)) {
      auto u = static_cast<unsigned char>(c);
      // The reason phrase may hold only tabs and visible ASCII, so any byte at or above 0x7f fails
      // the line.
      if (u != '\t' && (u < 0x20 || u > 0x7e)) return std::nullopt;
    }
  }
  // E.g. "HTTP/1.1 204 No Content" gives 204.
  return (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
}

std::optional<HttpMethod> redirect_method(int status, HttpMethod method) {
  // nullopt means the response is final and is not followed.
  switch (status) {
    case 301:
    case 302:
    case 303:
      return HttpMethod::Get;
    case 307:
    case 308:
      // A repeat of anything but a safe method is not ours to make.
      if (method == HttpMethod::Get) return HttpMethod::Get;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::string basic_authorization(std::string_view user, std::string_view password) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string plain = std::string(user) + ":" + std::string(password);
  std::string out = "Basic ";
  std::size_t i = 0;
  // Each full group of three bytes becomes four characters; e.g. "a:b" gives "YTpi".
  for (; i + 2 < plain.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(plain[i]) << 16) |
                 (static_cast<unsigned char>(plain[i + 1]) << 8) |
                 static_cast<unsigned char>(plain[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two leftover bytes give two or three characters, padded with "=" to four.
  if (i + 1 == plain.size()) {
    unsigned v = static_cast<unsigned char>(plain[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == plain.size()) {
    unsigned v = (static_cast<unsigned char>(plain[i]) << 16) |
                 (static_cast<unsigned char>(plain[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace kw
