/*
 * Joins the pairing's name and platform with a middle dot.
 */
#include "app/cards/pairing_texts.h"

namespace kw {

std::string pairing_device_line(const Pairing& pairing) {
  return pairing.name + " \u00b7 " + pairing.platform;
}

}  // namespace kw
