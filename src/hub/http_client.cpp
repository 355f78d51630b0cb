#include "hub/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>
#include <utility>

#include "hub/http_rules.h"

namespace kw {
namespace {

using Clock = std::chrono::steady_clock;

struct UrlDeleter {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

// One hop's target: the URL curl gets (credentials taken out) and the
// Authorization value built from the credentials as written in the URL.
struct Target {
  std::string url;
  std::optional<std::string> authorization;
};

std::optional<Target> target_of(CURLU* url) {
  auto user = url_part(url, CURLUPART_USER);
  auto password = url_part(url, CURLUPART_PASSWORD);
  UrlPtr bare(curl_url_dup(url));
  if (!bare) return std::nullopt;
  curl_url_set(bare.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(bare.get(), CURLUPART_PASSWORD, nullptr, 0);
  auto text = url_part(bare.get(), CURLUPART_URL);
  if (!text) return std::nullopt;
  Target target{*text, std::nullopt};
  if (user || password)
    target.authorization = basic_authorization(user.value_or(""), password.value_or(""));
  return target;
}

// What one exchange left behind; filled in by curl's callbacks.
struct Exchange {
  HttpMethod method = HttpMethod::Get;
  bool read_body = true;
  bool expect_status_line = true;
  bool bad_status_line = false;
  bool head_done = false;
  bool stopped_at_head = false;
  bool too_large = false;      // the body would pass kMaxBodyBytes
  bool out_of_memory = false;  // no memory for what arrived
  int status = 0;
  std::optional<std::string> location;
  std::optional<std::size_t> content_length;
  std::string body;
};

// The value of a Content-Length header: digits only, else nothing.
std::optional<std::size_t> content_length_value(std::string_view value) {
  if (value.empty() || value.size() > 19) return std::nullopt;
  std::size_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

std::string_view without_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool is_header(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Returning anything but the full length makes curl end the transfer.
size_t take_header_line(Exchange& ex, char* data, size_t length) {
  if (ex.head_done) return length;  // trailers of a chunked body
  std::string_view line = without_line_end(std::string_view(data, length));

  if (ex.expect_status_line) {
    auto status = parse_status_line(line);
    if (!status) {
      ex.bad_status_line = true;
      return 0;
    }
    ex.status = *status;
    ex.location.reset();
    ex.content_length.reset();
    ex.expect_status_line = false;
    return length;
  }
  if (line.empty()) {
    if (ex.status >= 100 && ex.status < 200) {  // an interim 1xx head; the real one follows
      ex.expect_status_line = true;
      return length;
    }
    ex.head_done = true;
    // Stop here unless this body is the one the caller reads: a redirect's or
    // an error's body is never needed, and neither is any body when the
    // caller only waits for the head.
    bool body_wanted = ex.read_body && ex.status < 400 &&
                       !(ex.location && redirect_method(ex.status, ex.method));
    if (!body_wanted) {
      ex.stopped_at_head = true;
      return 0;
    }
    if (ex.content_length && *ex.content_length > kMaxBodyBytes) {
      ex.too_large = true;
      return 0;
    }
    // Appending a large body piece by piece would copy it again at every
    // doubling of the buffer.
    if (ex.content_length) ex.body.reserve(*ex.content_length);
    return length;
  }
  if (is_header(line, "content-length"))
    ex.content_length = content_length_value(trimmed(line.substr(sizeof("content-length:") - 1)));
  if (!ex.location && is_header(line, "location"))
    ex.location = std::string(trimmed(line.substr(sizeof("location:") - 1)));
  return length;
}

// No exception may leave a libcurl callback: a failure ends the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  try {
    return take_header_line(ex, data, size * count);
  } catch (...) {
    ex.out_of_memory = true;
    return 0;
  }
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  if (length > kMaxBodyBytes - ex.body.size()) {
    ex.too_large = true;
    return 0;
  }
  try {
    ex.body.append(data, length);
  } catch (...) {
    ex.out_of_memory = true;
    return 0;
  }
  return length;
}

const char* method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Delete: return "DELETE";
  }
  return "GET";
}

const std::string& user_agent() {
  // curl's own product token; libcurl sends none unless told.
  static const std::string agent = std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  return agent;
}

// Resolves a Location value against the current URL in place. An empty
// reference stands for the current URL itself, without its fragment.
bool follow_location(CURLU* url, const std::string& location) {
  if (location.empty()) return curl_url_set(url, CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OK;
  return curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

HttpOutcome failure(std::string error) { return HttpOutcome{std::nullopt, std::move(error)}; }

using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Our headers go after Host, User-Agent and Accept, in this order. Content-
// Length is ours too so that Authorization can follow it; the empty ones
// stop curl from adding headers of its own.
HeaderList request_headers(const Target& target, const std::optional<std::string>& body) {
  curl_slist* list = nullptr;
  if (body) {
    list = curl_slist_append(list, "Content-Type: application/json");
    list = curl_slist_append(list, ("Content-Length: " + std::to_string(body->size())).c_str());
  }
  if (target.authorization)
    list = curl_slist_append(list, ("Authorization: " + *target.authorization).c_str());
  for (const char* removed : {"Expect:", "Accept-Encoding:", "Connection:", "Transfer-Encoding:"})
    list = curl_slist_append(list, removed);
  return HeaderList(list);
}

// Sets up one exchange on a fresh connection; curl's callbacks fill in `ex`.
void set_up_transfer(CURL* h, const Target& target, HttpMethod method,
                     const std::optional<std::string>& body,
                     std::optional<std::chrono::milliseconds> time_left, curl_slist* headers,
                     char* error_text, Exchange& ex) {
  curl_easy_setopt(h, CURLOPT_URL, target.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy overrides http_proxy, ALL_PROXY and the rest.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  if (time_left) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(time_left->count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent().c_str());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  if (body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
    if (method != HttpMethod::Post) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method_name(method));
  } else {
    // A GET-shaped exchange under another name sends neither body nor length.
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    if (method != HttpMethod::Get) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method_name(method));
  }
}

// What a finished transfer means: an error text, or nothing when `ex` holds
// a complete head (and the body, if read).
std::optional<std::string> transfer_outcome(CURLcode rc, const Exchange& ex, const char* error_text) {
  if (ex.bad_status_line) return "malformed status line";
  if (ex.too_large) return "body larger than " + std::to_string(kMaxBodyBytes) + " bytes";
  if (ex.out_of_memory) return "out of memory";
  if (rc == CURLE_WRITE_ERROR && ex.stopped_at_head) return std::nullopt;
  if (rc != CURLE_OK) return error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(rc));
  if (!ex.head_done) return "no response head";
  return std::nullopt;
}

// One request/response exchange on a fresh connection.
std::optional<std::string> exchange(const Target& target, HttpMethod method,
                                    const std::optional<std::string>& body,
                                    std::optional<std::chrono::milliseconds> time_left,
                                    Exchange& ex) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return "cannot create a transfer";
  CURL* h = easy.get();
  HeaderList headers = request_headers(target, body);
  if (!headers) return "cannot build the request headers";
  char error_text[CURL_ERROR_SIZE] = {0};
  set_up_transfer(h, target, method, body, time_left, headers.get(), error_text, ex);
  CURLcode rc = curl_easy_perform(h);
  return transfer_outcome(rc, ex, error_text);
}

}  // namespace

HttpOutcome http_send(const HttpRequest& request) { return http_send(request, std::string()); }

HttpOutcome http_send(const HttpRequest& request, std::string room) {
  const auto started = Clock::now();
  room.clear();
  HttpMethod method = request.method;
  std::optional<std::string> body = request.json_body;

  UrlPtr url(curl_url());
  if (!url) return failure("cannot parse URL");
  // No scheme guessing and no path clean-up: the URL is used as written.
  if (curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(),
                   CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return failure("malformed URL");

  for (int redirects = 0;;) {
    if (url_part(url.get(), CURLUPART_SCHEME) != std::optional<std::string>("http"))
      return failure("unsupported URL scheme");
    auto target = target_of(url.get());
    if (!target) return failure("malformed URL");

    std::optional<std::chrono::milliseconds> time_left;
    if (request.overall_timeout) {
      time_left = *request.overall_timeout -
                  std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
      if (time_left->count() <= 0) return failure("timed out");
    }

    Exchange ex;
    ex.method = method;
    ex.read_body = request.read_body;
    ex.body = std::move(room);  // only the final answer's body is written
    if (auto error = exchange(*target, method, body, time_left, ex)) return failure(*error);
    room = std::move(ex.body);

    auto next_method = ex.location ? redirect_method(ex.status, method) : std::nullopt;
    if (next_method) {
      if (redirects == kMaxRedirects) return failure("too many redirects");
      ++redirects;
      if (!follow_location(url.get(), *ex.location)) return failure("malformed redirect location");
      method = *next_method;
      body.reset();  // a follow-up never carries the body
      continue;
    }
    if (ex.status >= 400) return failure("status " + std::to_string(ex.status));
    HttpResponse response{ex.status, request.read_body ? std::move(room) : std::string()};
    return HttpOutcome{std::move(response), {}};
  }
}

}  // namespace kw
