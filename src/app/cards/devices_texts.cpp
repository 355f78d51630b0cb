/*
 * Builds the second line of a trusted device's row from its platform and id.
 */
#include "app/cards/devices_texts.h"

namespace kw {

std::string device_detail_line(const Trusted& device) { return device.platform + " \u00b7 " + device.id; }

}  // namespace kw
