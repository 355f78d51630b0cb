/*
 * Fires one-shot hub actions: each public worker builds a request with body reading turned off,
 * sends it and discards the outcome, so neither the status nor a failure reaches the caller.
 */
#include "hub/hub_requests.h"

#include <nlohmann/json.hpp>

#include "hub/http_client.h"
#include "hub/hub_urls.h"
#include "json/json_writer.h"

namespace kw {
namespace {

void send_and_drop(HttpMethod method, std::string url, std::optional<std::string> json_body) {
  HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  request.json_body = std::move(json_body);
  request.read_body = false;
  (void)http_send(request);
}

}  // namespace

void post_without_body_worker(std::string url) {
  send_and_drop(HttpMethod::Post, std::move(url), std::nullopt);
}

void delete_request_worker(std::string url) {
  send_and_drop(HttpMethod::Delete, std::move(url), std::nullopt);
}

void post_clipboard_text_worker(std::string text, std::string base_url) {
  // nlohmann's default object keeps its keys sorted, so the compact text puts "source" before
  // "text".
  nlohmann::json body = {{"source", "Desktop"}, {"text", std::move(text)}};
  send_and_drop(HttpMethod::Post, clipboard_url(base_url), write_compact_json(body));
}

}  // namespace kw
