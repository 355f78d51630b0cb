/*
 * Gives each Fault a printable name and a LoopbackHttpServer Reply built from the good body, so
 * one test can run the same poll against every way a hub can misbehave.
 */
#include "support/hub_faults.h"

#include <chrono>
#include <random>

namespace kw::test {

std::string_view fault_name(Fault fault) {
  switch (fault) {
    case Fault::Hang: return "Hang";
    case Fault::CloseMidBody: return "CloseMidBody";
    case Fault::Reset: return "Reset";
    case Fault::Garbage: return "Garbage";
    case Fault::RedirectLoop: return "RedirectLoop";
    case Fault::ServerError: return "ServerError";
    case Fault::SlowDrip: return "SlowDrip";
    case Fault::NotHttp: return "NotHttp";
    case Fault::EndlessBody: return "EndlessBody";
  }
  return "?";
}

const std::string& garbage_bytes() {
  static const std::string bytes = [] {
    // The fixed seed gives the same bytes every run; each 64-bit word fills 8 bytes, low byte
    // first, and 10 MiB divides by 8, so every byte is written.
    std::mt19937_64 random(7);
    std::string out(10 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
      const std::uint64_t word = random();
      for (int b = 0; b < 8; ++b) out[i + b] = static_cast<char>(word >> (8 * b));
    }
    return out;
  }();
  return bytes;
}

// CloseMidBody and Reset both cut the body at half its length, so a 10-byte body stops after 5
// bytes, and Reset then closes with a reset; RedirectLoop points back at the requested path
// itself; NotHttp sends a line that is not an HTTP status line, followed directly by the body.
Reply fault_reply(Fault fault, const std::string& path, const std::string& good_body) {
  switch (fault) {
    case Fault::Hang:
      return Reply::never_answer();
    case Fault::CloseMidBody:
      return Reply::json(200, good_body).cut_after_body_bytes(good_body.size() / 2);
    case Fault::Reset:
      return Reply::json(200, good_body).cut_after_body_bytes(good_body.size() / 2).then_reset();
    case Fault::Garbage:
      return Reply::raw_bytes("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" +
                              garbage_bytes());
    case Fault::RedirectLoop:
      return Reply::redirect(302, path);
    case Fault::ServerError:
      return Reply::json(500, good_body);
    case Fault::SlowDrip:
      return Reply::json(200, good_body).dripped(std::chrono::seconds(1));
    case Fault::NotHttp:
      return Reply::raw_bytes("SSH-2.0-OpenSSH_9.2p1\r\n\r\n" + good_body);
    case Fault::EndlessBody:
      return Reply::json(200, good_body).chunked().endless_body();
  }
  // Reached only for a value outside the enumerators.
  return Reply::status(500);
}

}  // namespace kw::test
