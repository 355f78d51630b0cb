// The document reader: builds the tree from the strict parser's events.

#include "json/json_document_reader.h"

#include <string>
#include <vector>

#include "json/json_strict_parse.h"

namespace kw {
namespace json_detail {
namespace {

using json = nlohmann::json;

// Builds the tree with its own stack of open containers.
class DocumentHandler : public StrictHandler {
 public:
  DocumentHandler(std::string_view body, std::size_t max_depth)
      : StrictHandler(body), max_depth_(max_depth) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(json::number_integer_t value) { return put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return put(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return put(value); }
  bool string(json::string_t& value) { return put(std::move(value)); }
  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // The name is swapped in, not copied; it waits in key_ until place() stores the next value,
  // which the grammar makes that key's value.
  bool key(json::string_t& name) {
    key_.swap(name);
    return true;
  }

  json take() { return std::move(root_); }

 private:
  // Returns where the value now lives so that open() can stack it. Only the innermost chain of
  // open containers is pointed to, and a parent gets no new child until its open child has closed,
  // so growing an array never moves a value still on the stack.
  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    json& slot = parent[key_];  // a repeated key: the last one wins
    slot = std::move(value);
    return &slot;
  }

  template <typename V>
  bool put(V&& value) {
    place(json(std::forward<V>(value)));
    // With no container open, a scalar is the whole document.
    if (open_.empty()) set_root_done();
    return true;
  }

  bool open(json::value_t type) {
    // With max_depth 1, "[]" opens at stack size 0 and passes, while the inner "[" of "[[]]" sees
    // size 1 and is refused.
    if (open_.size() >= max_depth_) {
      return fail("nesting deeper than " + std::to_string(max_depth_) + " levels");
    }
    open_.push_back(place(json(type)));
    return true;
  }

  bool close() {
    open_.pop_back();
    if (open_.empty()) set_root_done();
    return true;
  }

  std::size_t max_depth_;
  json root_;
  std::vector<json*> open_;
  std::string key_;
};

}  // namespace
}  // namespace json_detail

ReadResult<nlohmann::json> read_json_value(std::string_view body, std::size_t max_depth) {
  json_detail::DocumentHandler handler(body, max_depth);
  ReadResult<nlohmann::json> result;
  if (json_detail::strict_parse(body, handler)) {
    // On failure only the handler's error is returned, and value stays empty.
    result.value = handler.take();
  } else {
    result.error = handler.error();
  }
  return result;
}

}  // namespace kw
