#include "support/toast_reading.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "app/cards/bridge_texts.h"
#include "app/cards/clipboard_card.h"
#include "app/cards/devices_card.h"
#include "app/cards/notifications_card.h"
#include "app/cards/pairing_card.h"
#include "app/cards/send_texts.h"
#include "app/main_column.h"
#include "app/widgets/labels.h"
#include "app/widgets/palette.h"
#include "support/headless_ui.h"

namespace kw::test {
namespace {

constexpr int kBannerMargin = 12;  // the banner's inner margin, also its text's offset
constexpr int kLineWidth = static_cast<int>(kColumnWidth) - 2 * kBannerMargin;
constexpr int kLineHeight = 20;

// How much of a pixel the text covers, 0 to 1, one value per point.
struct Ink {
  std::vector<float> cover = std::vector<float>(kLineWidth * kLineHeight, 0.0f);
  float& at(int x, int y) { return cover[static_cast<std::size_t>(y) * kLineWidth + x]; }
  float at(int x, int y) const { return cover[static_cast<std::size_t>(y) * kLineWidth + x]; }
};

float edge(ImVec2 a, ImVec2 b, float x, float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); }

// Fills the triangles of the last frame's draw data into `ink`, sampling the
// font atlas at each pixel centre as the GPU does for glyphs drawn 1:1.
void rasterise(Ink& ink, const unsigned char* atlas, int atlas_w, int atlas_h) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr) continue;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert* v[3];
        for (int k = 0; k < 3; ++k)
          v[k] = &list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])];
        const float area = edge(v[0]->pos, v[1]->pos, v[2]->pos.x, v[2]->pos.y);
        if (area == 0.0f) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))));
        const int x1 = std::min(kLineWidth, static_cast<int>(std::ceil(std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))));
        const int y1 = std::min(kLineHeight, static_cast<int>(std::ceil(std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))));
        for (int y = y0; y < y1; ++y) {
          for (int x = x0; x < x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float w0 = edge(v[1]->pos, v[2]->pos, px, py) / area;
            const float w1 = edge(v[2]->pos, v[0]->pos, px, py) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
            const float u = w0 * v[0]->uv.x + w1 * v[1]->uv.x + w2 * v[2]->uv.x;
            const float t = w0 * v[0]->uv.y + w1 * v[1]->uv.y + w2 * v[2]->uv.y;
            const int tx = std::clamp(static_cast<int>(u * atlas_w), 0, atlas_w - 1);
            const int ty = std::clamp(static_cast<int>(t * atlas_h), 0, atlas_h - 1);
            const float alpha = atlas[ty * atlas_w + tx] / 255.0f * ((v[0]->col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
            float& c = ink.at(x, y);
            c = c + alpha * (1.0f - c);
          }
        }
      }
    }
  }
}

// The toast label as the banner draws it, with its top-left corner at the origin.
Ink draw_ink(const std::string& text) {
  HeadlessUi ui(ImVec2(kLineWidth, kLineHeight));
  const TextStyle style{.size = kBodyTextSize, .color = SUCCESS_FG, .strong = true, .wrap = false};
  const auto body = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kLineWidth, kLineHeight));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("ink", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    ImGui::SetCursorScreenPos(ImVec2(0, 0));
    label(ui.gui(), text, style);
    ImGui::End();
  };
  ui.settle(body);
  ui.frame(body);
  unsigned char* atlas = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&atlas, &w, &h);
  Ink ink;
  rasterise(ink, atlas, w, h);
  return ink;
}

// draw_ink, once per text in the process.
const Ink& drawn_ink(const std::string& text) {
  static std::mutex mutex;
  static std::map<std::string, Ink> drawn;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = drawn.find(text);
  if (it == drawn.end()) it = drawn.emplace(text, draw_ink(text)).first;
  return it->second;
}

// The same measure on the screenshot: how far each pixel has gone from the
// banner's fill towards the text colour.
float screen_cover(const Screenshot& s, int x, int y) {
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0.0f;
  const std::uint8_t* p = s.at(x, y);
  const float moved = float(SUCCESS_BG.r - p[0]) + float(SUCCESS_BG.g - p[1]) + float(SUCCESS_BG.b - p[2]);
  const float full = float(SUCCESS_BG.r - SUCCESS_FG.r) + float(SUCCESS_BG.g - SUCCESS_FG.g) +
                     float(SUCCESS_BG.b - SUCCESS_FG.b);
  return std::clamp(moved / full, 0.0f, 1.0f);
}

// The difference between the drawn text and the screen's, relative to the
// drawn text's ink; the best of the placements within one pixel.
float mismatch(const Screenshot& s, int ox, int oy, const Ink& ink) {
  float ink_total = 0.0f;
  for (float c : ink.cover) ink_total += c;
  float best = 1e9f;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      float diff = 0.0f;
      for (int y = 0; y < kLineHeight; ++y)
        for (int x = 0; x < kLineWidth; ++x) diff += std::fabs(screen_cover(s, ox + dx + x, oy + dy + y) - ink.at(x, y));
      best = std::min(best, diff / std::max(ink_total, 1.0f));
    }
  }
  return best;
}

constexpr int kBannerTopFrom = 60, kBannerTopTo = 240;  // rows of the window

// The top of the toast banner: the first row under the header that is the
// banner's fill across the column (the "Ready" pill is far narrower).
std::optional<int> banner_top(const Screenshot& s, const WindowGeometry& g) {
  const int left = g.x + static_cast<int>(kColumnMargin) + kBannerMargin;
  for (int y = g.y + kBannerTopFrom; y < std::min(s.height, g.y + kBannerTopTo); ++y) {
    if (s.count(left, y, left + kLineWidth, y + 1, SUCCESS_BG.r, SUCCESS_BG.g, SUCCESS_BG.b) == kLineWidth) return y;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> toast_texts() {
  return {kReceivingEnabledToast, kClipboardClearedToast, kCopiedToast,         kNoLocalClipboardToast,
          kLocalClipboardEmptyToast, kClipboardSentToast,  kDeviceRevokedToast, kRevokingAllToast,
          kNotificationsClearedToast, kPickerCancelledToast, kCodeCancelledToast, kWrongCodeToast,
          kPairingLinkCopied};
}

WindowGeometry toast_band(const WindowGeometry& g) {
  // The lowest banner top, its text's offset and line, and the placements a
  // pixel off.
  return WindowGeometry{g.x, g.y, g.width, kBannerTopTo + kBannerMargin + kLineHeight + 1};
}

std::optional<std::string> read_toast(const Screenshot& shot, const WindowGeometry& g,
                                      const std::vector<std::string>& candidates) {
  std::optional<int> top = banner_top(shot, g);
  if (!top) return std::nullopt;
  const int ox = g.x + static_cast<int>(kColumnMargin) + kBannerMargin;
  const int oy = *top + kBannerMargin;
  std::vector<std::pair<float, std::string>> scores;
  for (const std::string& text : candidates) scores.emplace_back(mismatch(shot, ox, oy, drawn_ink(text)), text);
  std::sort(scores.begin(), scores.end());
  // Close to the drawn text, and clearly closer than the next best.
  constexpr float kMatch = 0.1f;
  if (scores.empty() || scores[0].first > kMatch) return std::nullopt;
  if (scores.size() > 1 && scores[1].first < 2 * scores[0].first) return std::nullopt;
  return scores[0].second;
}

}  // namespace kw::test
