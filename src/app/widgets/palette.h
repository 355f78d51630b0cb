#pragma once

#include <cstdint>

namespace kw {

// An opaque colour.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  constexpr bool operator==(const Rgb&) const = default;
};

// The window's own colours; everything else is the light theme's.
inline constexpr Rgb TEXT_DARK{22, 32, 48};
inline constexpr Rgb TEXT_MUTED{102, 115, 134};
inline constexpr Rgb ACCENT{13, 110, 138};
inline constexpr Rgb SURFACE_SOFT{244, 247, 251};
inline constexpr Rgb CARD_BORDER{224, 230, 238};
inline constexpr Rgb SUCCESS_BG{232, 246, 238};
inline constexpr Rgb SUCCESS_FG{22, 145, 92};
inline constexpr Rgb ALERT_BG{255, 242, 232};
inline constexpr Rgb ALERT_FG{190, 92, 24};
inline constexpr Rgb WARNING_FG{176, 106, 0};
inline constexpr Rgb SESSION_BG{239, 248, 250};
inline constexpr Rgb CONTROL_BG{238, 242, 247};
inline constexpr Rgb CONTROL_HOVER_BG{226, 238, 243};
inline constexpr Rgb WHITE{255, 255, 255};
inline constexpr Rgb BLACK{0, 0, 0};

// Plain buttons of the default look keep a neutral grey of their own.
inline constexpr Rgb BUTTON_GREY{230, 230, 230};
inline constexpr Rgb BUTTON_GREY_HOVER{220, 220, 220};
inline constexpr Rgb BUTTON_GREY_ACTIVE{165, 165, 165};

// ImGui's packed colour (ABGR in memory order R, G, B, A).
constexpr std::uint32_t packed(Rgb c, std::uint8_t alpha = 255) {
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
         (static_cast<std::uint32_t>(c.b) << 16) | (static_cast<std::uint32_t>(alpha) << 24);
}

}  // namespace kw
