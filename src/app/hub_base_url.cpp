/*
 * Picks the hub's base URL: KESTORWILLOW_URL when set, else kDefaultHubUrl.
 */
#include "app/hub_base_url.h"

#include "common/env_text.h"

namespace kw {

std::string hub_base_url_from_env() {
  return env_text("KESTORWILLOW_URL").value_or(kDefaultHubUrl);
}

}  // namespace kw
