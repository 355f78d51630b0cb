/*
 * Holds the fixed texts of the trusted-devices card and declares the detail line that sits under
 * each device's name.
 */
#pragma once

#include <string>

#include "hub/records.h"

namespace kw {

inline constexpr const char* kDevicesTitle = "Your devices";
inline constexpr const char* kDevicesSubtitle = "Only paired devices can send.";
inline constexpr const char* kNoDevicesTitle = "No trusted devices";
inline constexpr const char* kNoDevicesHint = "Pair a phone or computer to get started.";
inline constexpr const char* kRevokeAllButton = "Revoke all";
inline constexpr const char* kRevokeButton = "Revoke";
inline constexpr const char* kDeviceRevokedToast = "Device revoked";
inline constexpr const char* kRevokingAllToast = "Revoking all trusted devices";

// "{platform} · {id}", the second line of a device's row.
std::string device_detail_line(const Trusted& device);

}  // namespace kw
