#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/gui_context.h"
#include "app/widgets/palette.h"
#include "app/worker_types.h"
#include "hub/hub_snapshot.h"

namespace kw {

struct DesktopApp;

// What one frame hands to the main column.
struct ColumnInputs {
  const std::optional<std::string>& toast_text;
  const HubSnapshot& snapshot;
  std::optional<ImTextureID> logo;
  std::optional<ImTextureID> pairing_qr;
  DesktopApp& app;
  const std::vector<DiscoveredPeer>& peers;
  const std::string& hub_url;
};

inline constexpr float kColumnWidth = 800.0f;
inline constexpr float kColumnMargin = 24.0f;
inline constexpr float kLogoSize = 48.0f;

inline constexpr const char* kFooterText = "KestorWillow 1.0.0 \u00b7 Local network only";
inline constexpr const char* kHubHintText = "Start the hub or set KESTORWILLOW_URL.";

// The row inside the scroll area: 24 points, the 800-point column, 24 points.
void draw_content_margins(GuiContext& gui, const ColumnInputs& in);

// The column's blocks top to bottom: header, toast, hub error, the cards, footer.
void draw_main_column(GuiContext& gui, const ColumnInputs& in);

void draw_header(GuiContext& gui, std::optional<ImTextureID> logo, const HubSnapshot& snapshot);
void draw_title_block(GuiContext& gui);
void draw_status_pill(GuiContext& gui, const HubSnapshot& snapshot);

// The pill's text and colours: "Ready" unless the snapshot carries an error.
struct PillLook {
  std::string_view text;
  Rgb fill;
  Rgb text_color;
};
PillLook status_pill_look(const HubSnapshot& snapshot);

// "Hub unavailable: {}" with the snapshot's error text.
std::string hub_error_line(std::string_view error);

}  // namespace kw
