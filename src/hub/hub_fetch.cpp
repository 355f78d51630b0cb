#include "hub/hub_fetch.h"

#include <optional>
#include <utility>

#include "hub/http_client.h"
#include "hub/hub_readers.h"

namespace kw {
namespace {

// The body of a successful GET of base + path, or nothing; written into
// `room`'s memory.
std::optional<std::string> get_body(const std::string& base_url, const char* path, std::string room) {
  HttpRequest request;
  request.method = HttpMethod::Get;
  request.url = base_url + path;  // plain concatenation: the base is used as it stands
  HttpOutcome outcome = http_send(request, std::move(room));
  if (!outcome.ok()) return std::nullopt;
  return std::move(outcome.response->body);
}

// A body's memory beyond what it holds, once the answers have shrunk: kept, a
// single large answer would stay for the life of the process.
void fit_memory(std::string& body) {
  constexpr std::size_t kSlack = 64 * 1024;
  if (body.capacity() > body.size() * 2 + kSlack) body.shrink_to_fit();
}

// GETs base + path and runs `reader` on the body unless `memo` holds the same
// body already. True when the outcome differs from the last one: the GET
// failed where it had succeeded or the other way round, or a new body came.
template <typename T, typename Reader>
bool read_path(ReadBodyMemo<T>& memo, const std::string& base_url, const char* path, Reader reader) {
  std::optional<std::string> body = get_body(base_url, path, std::move(memo.room));
  const bool was_ok = std::exchange(memo.ok, body.has_value());
  if (!body) return was_ok;
  fit_memory(*body);
  if (memo.body == body) {
    memo.room = std::move(*body);
    return !was_ok;
  }
  memo.value = std::move(reader(*body).value);
  if (memo.body) memo.room = std::move(*memo.body);
  memo.body = std::move(body);
  return true;
}

// The field's value after the last read: its failure value unless the GET
// succeeded and the reader took the body.
template <typename Field, typename T>
void fill(Field& field, const ReadBodyMemo<T>& memo) {
  if (memo.ok && memo.value) field = *memo.value;
}

}  // namespace

std::shared_ptr<const HubSnapshot> fetch_hub_snapshot(const std::string& base_url, HubReadMemo& memo) {
  bool changed = false;
  changed |= read_path(memo.pairing, base_url, "/api/pairing", read_pairing);
  changed |= read_path(memo.sessions, base_url, "/api/sessions", read_session_list);
  changed |= read_path(memo.trusted, base_url, "/api/trusted", read_trusted_list);
  changed |= read_path(memo.notifications, base_url, "/api/notifications", read_notification_list);
  changed |= read_path(memo.clipboard, base_url, "/api/clipboard", read_clipboard_entry);
  changed |= read_path(memo.files, base_url, "/api/files", read_file_entry_list);
  if (memo.last && !changed) return memo.last;

  HubSnapshot snapshot;
  fill(snapshot.pairing, memo.pairing);
  fill(snapshot.sessions, memo.sessions);
  fill(snapshot.trusted, memo.trusted);
  fill(snapshot.notifications, memo.notifications);
  fill(snapshot.clipboard, memo.clipboard);
  fill(snapshot.files, memo.files);
  if (!snapshot.pairing) snapshot.error = kHubUnreachableText;
  memo.last = std::make_shared<const HubSnapshot>(std::move(snapshot));
  return memo.last;
}

HubSnapshot fetch_hub_snapshot(const std::string& base_url) {
  HubReadMemo memo;
  return *fetch_hub_snapshot(base_url, memo);
}

}  // namespace kw
