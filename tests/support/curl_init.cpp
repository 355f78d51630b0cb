/*
 * Runs curl_global_init once per process through std::call_once, and aborts the process if it
 * fails.
 */
#include "support/curl_init.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace kw::test {

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) std::abort();
  });
}

}  // namespace kw::test
