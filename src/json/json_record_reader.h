#pragma once

// Records by schema (read_json_record / read_json_record_list), under the
// strict rules of json_read_result.h. A record is a plain struct described by
// a small field table:
//
//     constexpr JsonField kFileEntryFields[] = {
//         json_field<&FileEntry::path>("path"),
//         json_field<&FileEntry::size>("size"),
//     };
//     constexpr auto kFileEntry = json_record<FileEntry>("struct FileEntry", kFileEntryFields);
//     ReadResult<std::vector<FileEntry>> files = read_json_record_list(body, kFileEntry);
//
// The field's member type picks how its value is read:
//   std::string                 a JSON string only
//   std::optional<std::string>  a string (present, even empty) or null (absent)
//   std::uint64_t               a number with no minus, fraction or exponent,
//                               0 to 18446744073709551615 (-0, 2.0, 1e3 refused)
//   bool                        true or false
//   std::vector<R>              json_list_field: an array of records R
// A record arrives as an object or as an array (fields by position):
//   object: a known key given twice refuses the record (even with an equal
//     value); other keys are skipped whatever their value, and may repeat;
//     keys compare byte for byte after unescaping; at "}" the first missing
//     Required field (in declared order) refuses the record; the others
//     keep the value the record's default constructor gave them.
//   array: one element per field in declared order; ending early refuses
//     the record only if a Required field is left, else the rest keep their
//     defaults; one element more than the fields refuses it.
// read_json_record accepts an object or an array at the top; a list reader
// only an array of records (each element in either form). Any refused value
// refuses the whole body: no partial value is ever returned.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/json_read_result.h"

namespace kw {

enum class JsonFieldKind : std::uint8_t { Text, OptionalText, Unsigned, Boolean, RecordList };
enum class JsonPresence : std::uint8_t { Defaulted, Required };

struct JsonRecordSchema;

// One field of a record. Built by json_field / json_list_field, not by hand.
struct JsonField {
  std::string_view key;
  JsonFieldKind kind = JsonFieldKind::Text;
  JsonPresence presence = JsonPresence::Defaulted;
  void* (*member)(void* record) = nullptr;         // the field inside a record
  const JsonRecordSchema* element = nullptr;       // RecordList: the element's fields
  void* (*append)(void* list) = nullptr;           // RecordList: adds a default element
};

// A record's name (used in fault descriptions) and its fields in declared order.
struct JsonRecordSchema {
  std::string_view name;
  std::span<const JsonField> fields;
};

// A schema tied to the struct it fills.
template <typename R>
struct JsonRecord {
  JsonRecordSchema schema;
};

namespace json_detail {

template <typename M>
struct MemberPointer;
template <typename R, typename T>
struct MemberPointer<T R::*> {
  using Record = R;
  using Type = T;
};

template <auto Member>
void* member_address(void* record) {
  using R = typename MemberPointer<decltype(Member)>::Record;
  return &(static_cast<R*>(record)->*Member);
}

template <typename E>
void* append_element(void* list) {
  return &static_cast<std::vector<E>*>(list)->emplace_back();
}

template <typename T>
constexpr JsonFieldKind scalar_kind() {
  if constexpr (std::is_same_v<T, std::string>) {
    return JsonFieldKind::Text;
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return JsonFieldKind::OptionalText;
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return JsonFieldKind::Unsigned;
  } else if constexpr (std::is_same_v<T, bool>) {
    return JsonFieldKind::Boolean;
  } else {
    static_assert(!sizeof(T), "no JSON reading for this member type; lists use json_list_field");
  }
}

// Where a body's value goes: one record, or a list when `append` is set.
struct JsonTarget {
  const JsonRecordSchema* schema = nullptr;
  void* object = nullptr;
  void* (*append)(void* list) = nullptr;
};

// Fills `target` from `body`; on a fault returns false with `error` set.
// `target` may be partly filled then; the templates below discard it.
bool read_json_target(std::string_view body, const JsonTarget& target, std::string& error);

}  // namespace json_detail

template <auto Member>
constexpr JsonField json_field(std::string_view key,
                               JsonPresence presence = JsonPresence::Defaulted) {
  using T = typename json_detail::MemberPointer<decltype(Member)>::Type;
  return JsonField{key, json_detail::scalar_kind<T>(), presence,
                   &json_detail::member_address<Member>, nullptr, nullptr};
}

template <auto Member, typename E>
constexpr JsonField json_list_field(std::string_view key, const JsonRecord<E>& element,
                                    JsonPresence presence = JsonPresence::Defaulted) {
  using T = typename json_detail::MemberPointer<decltype(Member)>::Type;
  static_assert(std::is_same_v<T, std::vector<E>>, "a list field holds a vector of its records");
  return JsonField{key, JsonFieldKind::RecordList, presence,
                   &json_detail::member_address<Member>, &element.schema,
                   &json_detail::append_element<E>};
}

template <typename R>
constexpr JsonRecord<R> json_record(std::string_view name, std::span<const JsonField> fields) {
  // The object form tracks seen keys in 32 bits.
  if (fields.size() > 32) throw std::length_error("a JSON record has at most 32 fields");
  return JsonRecord<R>{JsonRecordSchema{name, fields}};
}

// One record, in object or array form, as the whole body.
template <typename R>
ReadResult<R> read_json_record(std::string_view body, const JsonRecord<R>& record) {
  ReadResult<R> result;
  R value{};
  if (json_detail::read_json_target(body, {&record.schema, &value, nullptr}, result.error)) {
    result.value = std::move(value);
  }
  return result;
}

// A JSON array of records as the whole body; all or nothing.
template <typename R>
ReadResult<std::vector<R>> read_json_record_list(std::string_view body,
                                                 const JsonRecord<R>& record) {
  ReadResult<std::vector<R>> result;
  std::vector<R> list;
  if (json_detail::read_json_target(
          body, {&record.schema, &list, &json_detail::append_element<R>}, result.error)) {
    result.value = std::move(list);
  }
  return result;
}

}  // namespace kw
