#pragma once

// Internal to the JSON layer: runs nlohmann's iterative SAX parser over a body
// with the strict rules it does not apply itself (no byte-order mark) and keeps
// track of the byte the lexer has reached, so a handler's own faults carry a
// line and column too. Users go through json_record_reader.h or
// json_document_reader.h.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/json_faults.h"

namespace kw::json_detail {

// A byte pointer that publishes how far the lexer has read.
class TrackedBytes {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedBytes(const char* at, const char** reached) : at_(at), reached_(reached) {}
  reference operator*() const { return *at_; }
  TrackedBytes& operator++() {
    *reached_ = ++at_;
    return *this;
  }
  TrackedBytes operator++(int) {
    TrackedBytes before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const TrackedBytes& a, const TrackedBytes& b) { return a.at_ == b.at_; }

 private:
  const char* at_;
  const char** reached_;
};

// Common part of every handler: the fault text and the syntax-error callback.
// Handlers call `fail` for their own faults and set `root_done` once the
// top-level value is complete (a fault after that is a trailing byte).
class StrictHandler {
 public:
  explicit StrictHandler(std::string_view body) : body_(body), reached_(body.data()) {}

  bool binary(nlohmann::json::binary_t&) { return fail("binary value"); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    const std::size_t offset = position > 0 ? position - 1 : 0;
    if (root_done_) {
      error_ = describe_fault(body_, "trailing characters", offset);
    } else {
      error_ = describe_fault(body_, std::string("syntax error (") + e.what() + ")", offset);
    }
    return false;
  }

  bool refuse_at(std::size_t offset, std::string_view what) {
    error_ = describe_fault(body_, what, offset);
    return false;
  }

  const std::string& error() const { return error_; }
  const char** reached() { return &reached_; }

 protected:
  bool fail(std::string_view what) {
    error_ = describe_fault(body_, what, static_cast<std::size_t>(reached_ - body_.data()));
    return false;
  }
  void set_root_done() { root_done_ = true; }

 private:
  std::string_view body_;
  const char* reached_;
  std::string error_;
  bool root_done_ = false;
};

// Parses `body` into `handler` (a StrictHandler with the SAX callbacks).
// False with handler.error() set on any fault.
template <typename Handler>
bool strict_parse(std::string_view body, Handler& handler) {
  if (body.substr(0, 3) == "\xEF\xBB\xBF") {
    return handler.refuse_at(0, "syntax error (byte-order mark before the value)");
  }
  const char* begin = body.data();
  const char* end = begin + body.size();
  if (!nlohmann::json::sax_parse(TrackedBytes(begin, handler.reached()),
                                 TrackedBytes(end, handler.reached()), &handler,
                                 nlohmann::json::input_format_t::json, /*strict=*/true,
                                 /*ignore_comments=*/false)) {
    return false;
  }
  // The lexer takes a NUL byte for the end of the input. A NUL is never valid
  // JSON, and inside a value the parse has failed already, so one found now
  // follows the value.
  const std::size_t nul = body.find('\0');
  if (nul != std::string_view::npos) return handler.refuse_at(nul, "trailing characters");
  return true;
}

}  // namespace kw::json_detail
