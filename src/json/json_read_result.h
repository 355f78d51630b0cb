#pragma once

// The one strict JSON reading layer: json_record_reader.h reads plain structs
// by schema, json_document_reader.h reads any value as a tree.
//
// Every reader takes a whole body and applies RFC 8259 strictly:
// whitespace is space, tab, line feed and carriage return only; a leading
// byte-order mark, comments, trailing commas, NaN and Infinity are refused;
// strings must be valid UTF-8 with no raw byte below 0x20, escapes are decoded
// (a high surrogate must be followed by a low one, "\u0000" is kept); numbers
// follow the JSON grammar; exactly one value, then nothing but whitespace; an
// empty body is refused. No reader recurses on the input: a million "[" is
// refused (or skipped) with constant stack.
//
// A failure carries a description (kind of fault, key or expected shape, line
// and column); callers that only need pass/fail may discard it.

#include <optional>
#include <string>

namespace kw {

template <typename T>
struct ReadResult {
  std::optional<T> value;  // present exactly when the body was accepted
  std::string error;       // description of the fault otherwise
};

}  // namespace kw
