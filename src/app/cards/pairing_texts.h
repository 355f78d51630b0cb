/*
 * Holds the pairing card's fixed texts and declares the device-line builder. The texts are string
 * literals with static storage. The builder's result is what pairing_card caches for each name and
 * platform pair.
 */
#pragma once

#include <string>

#include "hub/records.h"

namespace kw {

inline constexpr const char* kPairingTitle = "Connect a device";
inline constexpr const char* kPairingSubtitle = "Scan with your phone or enter the code below.";
inline constexpr const char* kPairingCodeHeading = "PAIRING CODE";
inline constexpr const char* kCopyPairingLinkLabel = "Copy pairing link";
inline constexpr const char* kPairingNote = "Pairing stays on your local network.";
inline constexpr const char* kQrPlaceholderText = "Generating QR\u2026";
inline constexpr const char* kPairingLinkCopied = "Pairing link copied";

// "{} · {}": the name and platform the hub offers under, untrimmed.
std::string pairing_device_line(const Pairing& pairing);

}  // namespace kw
