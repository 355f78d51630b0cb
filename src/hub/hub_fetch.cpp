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

// Runs `reader` on the body of base + path; the field keeps its failure value
// when the read or the reader fails.
template <typename T, typename Reader>
void read_into(T& field, const std::string& base_url, const char* path, Reader reader) {
  std::optional<std::string> body = get_body(base_url, path);
  if (!body) return;
  auto result = reader(*body);
  if (result.value) field = std::move(*result.value);
}

}  // namespace

HubSnapshot fetch_hub_snapshot(const std::string& base_url) {
  HubSnapshot snapshot;
  read_into(snapshot.pairing, base_url, "/api/pairing", read_pairing);
  read_into(snapshot.sessions, base_url, "/api/sessions", read_session_list);
  read_into(snapshot.trusted, base_url, "/api/trusted", read_trusted_list);
  read_into(snapshot.notifications, base_url, "/api/notifications", read_notification_list);
  read_into(snapshot.clipboard, base_url, "/api/clipboard", read_clipboard_entry);
  read_into(snapshot.files, base_url, "/api/files", read_file_entry_list);
  if (!snapshot.pairing) snapshot.error = kHubUnreachableText;
  return snapshot;
}

}  // namespace kw
