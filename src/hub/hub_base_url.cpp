/*
 * Picks the hub base URL: the environment value, else the local default.
 */
#include "hub/hub_base_url.h"

#include "common/unicode_env.h"

namespace kw {

std::string hub_base_url_from_env() {
  return unicode_env("KESTORWILLOW_URL").value_or(kDefaultHubUrl);
}

}  // namespace kw
