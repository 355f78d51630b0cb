#include "hub/hub_fetch.h"

#include <optional>

#include "hub/http_client.h"
#include "hub/hub_readers.h"

namespace kw {
namespace {

// The body of a successful GET of base + path, or nothing.
std::optional<std::string> get_body(const std::string& base_url, const char* path) {
  HttpRequest request;
  request.method = HttpMethod::Get;
  request.url = base_url + path;  // plain concatenation: the base is used as it stands
  HttpOutcome outcome = http_send(request);
  if (!outcome.ok()) return std::nullopt;
  return std::move(outcome.response->body);
}

// Runs `reader` on the body of base + path, unless `memo` holds the same body
// already; the field keeps its failure value when the read or the reader fails.
template <typename Field, typename T, typename Reader>
void read_into(Field& field, ReadBodyMemo<T>& memo, const std::string& base_url, const char* path,
               Reader reader) {
  std::optional<std::string> body = get_body(base_url, path);
  if (!body) return;
  if (memo.body != body) {
    memo.value = std::move(reader(*body).value);
    memo.body = std::move(body);
  }
  if (memo.value) field = *memo.value;
}

}  // namespace

HubSnapshot fetch_hub_snapshot(const std::string& base_url, HubReadMemo& memo) {
  HubSnapshot snapshot;
  read_into(snapshot.pairing, memo.pairing, base_url, "/api/pairing", read_pairing);
  read_into(snapshot.sessions, memo.sessions, base_url, "/api/sessions", read_session_list);
  read_into(snapshot.trusted, memo.trusted, base_url, "/api/trusted", read_trusted_list);
  read_into(snapshot.notifications, memo.notifications, base_url, "/api/notifications",
            read_notification_list);
  read_into(snapshot.clipboard, memo.clipboard, base_url, "/api/clipboard", read_clipboard_entry);
  read_into(snapshot.files, memo.files, base_url, "/api/files", read_file_entry_list);
  if (!snapshot.pairing) snapshot.error = kHubUnreachableText;
  return snapshot;
}

HubSnapshot fetch_hub_snapshot(const std::string& base_url) {
  HubReadMemo memo;
  return fetch_hub_snapshot(base_url, memo);
}

}  // namespace kw
