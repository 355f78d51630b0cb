// Schema-driven record reading on top of the SAX events: a state machine with
// an explicit stack. Frames are pushed only for values the schema knows (lists
// and records), so the stack is bounded by the schema; everything under an
// unknown key is skipped with a depth counter.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_record_reader.h"
#include "json/json_strict_parse.h"

namespace kw::json_detail {
namespace {

using json = nlohmann::json;

// The kind of value found, for messages; integers are split as the lexer reports them, and whole
// numbers that arrive as floats count as Negative when they start with '-', else as Float.
enum class Shape : std::uint8_t { Null, Boolean, Negative, Unsigned, Float, String, Array, Object };

std::string_view shape_name(Shape shape) {
  switch (shape) {
    case Shape::Null: return "null";
    case Shape::Boolean: return "a boolean";
    case Shape::Negative: return "a negative number";
    case Shape::Unsigned: return "an unsigned integer";
    case Shape::Float: return "a floating-point number";
    case Shape::String: return "a string";
    case Shape::Array: return "an array";
    case Shape::Object: return "an object";
  }
  return "a value";
}

// What each field kind takes, for "expected ..." messages; a RecordList field accepts only an
// array, as start() enforces.
std::string_view expected_name(JsonFieldKind kind) {
  switch (kind) {
    case JsonFieldKind::Text: return "a string";
    case JsonFieldKind::OptionalText: return "a string or null";
    case JsonFieldKind::Unsigned: return "an unsigned 64-bit integer";
    case JsonFieldKind::Boolean: return "a boolean";
    case JsonFieldKind::RecordList: return "an array";
  }
  return "a value";
}

// Writes values straight into the caller's target through the schema's member accessors; frames_
// says which record or list the next value belongs to, and skip_depth_ counts the open containers
// under an unknown key.
class RecordHandler : public StrictHandler {
 public:
  RecordHandler(std::string_view body, const JsonTarget& target)
      : StrictHandler(body), target_(target) {
    frames_.reserve(8);
  }

  bool null() {
    // Only an OptionalText field takes null, which empties it; null for any other field is an
    // invalid type.
    return scalar(Shape::Null, [&](const JsonField& f, void* m) {
      if (f.kind != JsonFieldKind::OptionalText) return false;
      static_cast<std::optional<std::string>*>(m)->reset();
      return true;
    });
  }
  bool boolean(bool value) {
    return scalar(Shape::Boolean, [&](const JsonField& f, void* m) {
      if (f.kind != JsonFieldKind::Boolean) return false;
      *static_cast<bool*>(m) = value;
      return true;
    });
  }
  // No field kind takes a negative integer; fail_shape gives Unsigned fields the "a negative
  // number" message instead.
  bool number_integer(json::number_integer_t) {
    // The lexer reports only negative integers this way, -0 included.
    return scalar(Shape::Negative, [](const JsonField&, void*) { return false; });
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return scalar(Shape::Unsigned, [&](const JsonField& f, void* m) {
      if (f.kind != JsonFieldKind::Unsigned) return false;
      *static_cast<std::uint64_t*>(m) = value;
      return true;
    });
  }
  // "18446744073709551616" has no '.', 'e' or 'E', so an Unsigned field refuses it as out of
  // range, while "1.0" stays Float and fails as an invalid type.
  bool number_float(json::number_float_t, const json::string_t& text) {
    // Integers outside the 64-bit ranges also arrive here.
    const bool whole = text.find_first_of(".eE") == std::string::npos;
    // Not while skipping, so an oversized number under an unknown key is ignored like any other
    // value.
    if (whole && !skipping() && expects(JsonFieldKind::Unsigned)) {
      return fail_field(text.front() == '-' ? "invalid value: a negative number"
                                            : "invalid value: integer out of range");
    }
    return scalar(whole && text.front() == '-' ? Shape::Negative : Shape::Float,
                  [](const JsonField&, void*) { return false; });
  }
  bool string(json::string_t& value) {
    return scalar(Shape::String, [&](const JsonField& f, void* m) {
      // The lexer clears its buffer before the next token, so the text can
      // be taken rather than copied.
      if (f.kind == JsonFieldKind::Text) {
        *static_cast<std::string*>(m) = std::move(value);
      } else if (f.kind == JsonFieldKind::OptionalText) {
        *static_cast<std::optional<std::string>*>(m) = std::move(value);
      } else {
        return false;
      }
      return true;
    });
  }

  bool start_object(std::size_t) { return start(Shape::Object); }
  bool start_array(std::size_t) { return start(Shape::Array); }
  bool end_object() { return end(); }
  bool end_array() { return end(); }

  // Only object frames receive keys here. seen is a 32-bit mask, so a record schema can have at
  // most 32 fields.
  bool key(json::string_t& name) {
    if (skip_depth_ > 0) return true;
    Frame& top = frames_.back();
    const auto fields = top.schema->fields;
    for (std::uint32_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != name) continue;
      // {"name":"a","name":"b"} in a Pairing fails as "duplicate field `name` in struct Pairing",
      // unlike the document reader, where the last one wins.
      if (top.seen & (1u << i)) {
        return fail(describe("duplicate field `" + name + "`", top));
      }
      top.seen |= 1u << i;
      top.index = i;
      top.skip_next = false;
      return true;
    }
    top.skip_next = true;  // unknown keys are skipped, and may repeat
    return true;
  }

 private:
  // A List frame fills a vector through append; the two record kinds are a record's object and
  // array forms, chosen by the opening bracket.
  enum class FrameKind : std::uint8_t { List, ObjectRecord, ArrayRecord };
  struct Frame {
    FrameKind kind;
    const JsonRecordSchema* schema;  // the record's fields, or the list element's
    void* object;                    // the record, or the vector
    // List frames only: adds an element to the vector and returns its address, which start()
    // pushes as that element's record.
    void* (*append)(void*) = nullptr;
    std::uint32_t seen = 0;          // object form: fields whose key was seen
    std::uint32_t index = 0;         // array form: next field; object form: field awaiting its value
    bool skip_next = false;          // object form: the awaited value belongs to an unknown key
  };

  // What the value now arriving is for.
  enum class Slot : std::uint8_t { Skip, Root, Element, Field, Excess };

  bool skipping() const { return skip_depth_ > 0; }

  // For a Trusted in array form, index 3 means all three fields are filled, so a fourth element is
  // Excess and fails as a trailing element.
  Slot slot() const {
    if (frames_.empty()) return Slot::Root;
    const Frame& top = frames_.back();
    switch (top.kind) {
      case FrameKind::List: return Slot::Element;
      case FrameKind::ObjectRecord: return top.skip_next ? Slot::Skip : Slot::Field;
      case FrameKind::ArrayRecord:
        return top.index < top.schema->fields.size() ? Slot::Field : Slot::Excess;
    }
    return Slot::Skip;
  }

  const JsonField& field() const {
    const Frame& top = frames_.back();
    return top.schema->fields[top.index];
  }

  // True only when a known field of this kind awaits the value; used to pick the out-of-range
  // message.
  bool expects(JsonFieldKind kind) const { return slot() == Slot::Field && field().kind == kind; }

  std::string describe(const std::string& what, const Frame& frame) const {
    return what + " in " + std::string(frame.schema->name);
  }

  bool fail_field(std::string_view what) {
    return fail(describe(std::string(what) + " for `" + std::string(field().key) + "`",
                         frames_.back()));
  }

  bool fail_shape(Shape found, Slot where) {
    std::string what = "invalid type: " + std::string(shape_name(found)) + ", expected ";
    switch (where) {
      case Slot::Root:
        if (target_.append) return fail(what + "a sequence of " + std::string(target_.schema->name));
        return fail(what + std::string(target_.schema->name));
      case Slot::Element:
        return fail(what + std::string(frames_.back().schema->name));
      case Slot::Field:
        if (field().kind == JsonFieldKind::Unsigned && found == Shape::Negative) {
          return fail_field("invalid value: a negative number");
        }
        return fail_field(what + std::string(expected_name(field().kind)));
      case Slot::Excess: {
        const Frame& top = frames_.back();
        return fail("trailing element: expected " + std::string(top.schema->name) + " with " +
                    std::to_string(top.schema->fields.size()) + " elements");
      }
      case Slot::Skip: break;
    }
    return fail(what + "a value");
  }

  // A scalar: `assign(field, member)` stores it, or returns false when the
  // field does not take this shape.
  template <typename Assign>
  bool scalar(Shape shape, Assign&& assign) {
    if (skipping()) return true;
    const Slot where = slot();
    // A scalar under an unknown key is dropped; value_done() clears skip_next so the next key is
    // matched again.
    if (where == Slot::Skip) return value_done();
    // Root, Element and Excess need a record or list, so a scalar there is refused, as with a body
    // of just 5.
    if (where != Slot::Field) return fail_shape(shape, where);
    const JsonField& f = field();
    if (!assign(f, f.member(frames_.back().object))) return fail_shape(shape, where);
    return value_done();
  }

  bool start(Shape shape) {
    if (skipping()) {
      ++skip_depth_;
      return true;
    }
    const Slot where = slot();
    const FrameKind record_kind =
        shape == Shape::Object ? FrameKind::ObjectRecord : FrameKind::ArrayRecord;
    switch (where) {
      // A container under an unknown key starts skipping; its nested starts and ends only move the
      // counter.
      case Slot::Skip:
        skip_depth_ = 1;
        return true;
      case Slot::Root:
        // A list target needs an array; a record target takes either form, decided by the bracket.
        if (target_.append) {
          if (shape != Shape::Array) return fail_shape(shape, where);
          frames_.push_back({FrameKind::List, target_.schema, target_.object, target_.append});
        } else {
          frames_.push_back({record_kind, target_.schema, target_.object});
        }
        return true;
      case Slot::Element: {
        Frame& list = frames_.back();
        // List elements are records, and scalar() refuses scalars as Element; the element is
        // appended before any of its fields is read.
        void* element = list.append(list.object);
        frames_.push_back({record_kind, list.schema, element});
        return true;
      }
      case Slot::Field: {
        const JsonField& f = field();
        // A field takes a container only when it is a RecordList and the container is an array; a
        // nested object for any field is refused.
        if (f.kind != JsonFieldKind::RecordList || shape != Shape::Array) {
          return fail_shape(shape, where);
        }
        frames_.push_back(
            {FrameKind::List, f.element, f.member(frames_.back().object), f.append});
        return true;
      }
      case Slot::Excess: break;
    }
    return fail_shape(shape, where);
  }

  bool end() {
    if (skipping()) {
      // At zero the skipped container is complete and counts as the unknown key's value.
      return --skip_depth_ > 0 || value_done();
    }
    const Frame& top = frames_.back();
    const auto fields = top.schema->fields;
    if (top.kind == FrameKind::ObjectRecord) {
      for (std::uint32_t i = 0; i < fields.size(); ++i) {
        // Object form: any required field whose key never came fails, so "{}" for a Trusted gives
        // "missing field `id` in struct Trusted".
        if (fields[i].presence == JsonPresence::Required && !(top.seen & (1u << i))) {
          return fail(describe("missing field `" + std::string(fields[i].key) + "`", top));
        }
      }
    } else if (top.kind == FrameKind::ArrayRecord) {
      // Array form may stop early only before optional fields: ["a","b"] for a Trusted ends at
      // index 2 and fails as "invalid length 2, expected struct Trusted with 3 elements".
      for (std::uint32_t i = top.index; i < fields.size(); ++i) {
        if (fields[i].presence == JsonPresence::Required) {
          return fail("invalid length " + std::to_string(top.index) + ", expected " +
                      std::string(top.schema->name) + " with " + std::to_string(fields.size()) +
                      " elements");
        }
      }
    }
    // Popped first so that the finished record counts as one value of its parent: an array-form
    // parent moves on to its next field.
    frames_.pop_back();
    return value_done();
  }

  // A value has been read completely in the current frame.
  bool value_done() {
    if (frames_.empty()) {
      set_root_done();
      return true;
    }
    Frame& top = frames_.back();
    // An array form moves to its next field by position; an object form waits for its next key.
    if (top.kind == FrameKind::ArrayRecord) ++top.index;
    top.skip_next = false;
    return true;
  }

  JsonTarget target_;
  std::vector<Frame> frames_;
  std::size_t skip_depth_ = 0;
};

}  // namespace

// The target is filled as parsing goes, so after a failure it may hold some of the body's values;
// error is written only on failure.
bool read_json_target(std::string_view body, const JsonTarget& target, std::string& error) {
  RecordHandler handler(body, target);
  const bool ok = strict_parse(body, handler);
  if (!ok) error = handler.error();
  return ok;
}

}  // namespace kw::json_detail
