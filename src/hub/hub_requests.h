#pragma once

#include <string>

namespace kw {

// One-shot hub actions. Each runs one request on its own thread and drops the
// outcome once the response head has arrived; the next poll shows the result.
void post_without_body_worker(std::string url);
void delete_request_worker(std::string url);
void post_clipboard_text_worker(std::string text, std::string base_url);

}  // namespace kw
