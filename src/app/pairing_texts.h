#pragma once

#include <string>

#include "hub/records.h"

namespace kw {

// "{} · {}": the name and platform the hub offers under, untrimmed.
std::string pairing_device_line(const Pairing& pairing);

}  // namespace kw
