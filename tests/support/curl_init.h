#pragma once

namespace kw::test {

// Initialises libcurl's global state once per process (the program does this
// in main); safe to call from any test, any number of times.
void ensure_curl_initialised();

}  // namespace kw::test
