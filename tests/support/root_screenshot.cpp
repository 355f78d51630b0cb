/*
 * Captures the root window of an X display into a packed RGB buffer through XCB. It connects,
 * finds the screen named by the display string, and accepts only a 24-bit TrueColor root visual
 * stored in 32 bits per pixel. It then reads the whole screen or a clamped rectangle with a single
 * GetImage request and splits each pixel into channels using the visual's masks. Any failure
 * returns an empty Screenshot; on success, width and height are those of the full screen.
 */
#include "support/root_screenshot.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace kw::test {

namespace {

struct Disconnect {
  // Lets unique_ptr close the connection on every return path.
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

const xcb_visualtype_t* find_visual(const xcb_screen_t& screen, xcb_visualid_t id) {
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d)) {
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == id) return v.data;
    }
  }
  return nullptr;
}

// Returns 0 when no pixmap format has this depth, which the caller treats as unsupported.
int bits_per_pixel(const xcb_setup_t& setup, std::uint8_t depth) {
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(&setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == depth) return f.data->bits_per_pixel;
  }
  return 0;
}

// One channel of a pixel: its mask, and how far its bits are shifted up.
struct Channel {
  std::uint32_t mask;
  int shift = 0;
  explicit Channel(std::uint32_t m) : mask(m) {
    while (mask != 0 && ((mask >> shift) & 1u) == 0) ++shift;
  }
  std::uint8_t of(std::uint32_t pixel) const { return static_cast<std::uint8_t>((pixel & mask) >> shift); }
};

}  // namespace

Screenshot read_root_window(const std::string& display, std::optional<WindowGeometry> part) {
  Screenshot shot;
  int screen_number = 0;
  std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(display.c_str(), &screen_number));
  // xcb_connect returns a connection object even when it fails, so this check is what detects a
  // bad display.
  if (xcb_connection_has_error(c.get())) return shot;
  const xcb_setup_t* setup = xcb_get_setup(c.get());
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  // Steps to the screen number that xcb_connect parsed from the display string.
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return shot;
  const xcb_screen_t& screen = *it.data;
  const xcb_visualtype_t* visual = find_visual(screen, screen.root_visual);
  if (screen.root_depth != 24 || visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR ||
      bits_per_pixel(*setup, 24) != 32) {
    return shot;
  }
  const int w = screen.width_in_pixels, h = screen.height_in_pixels;
  int x0 = 0, y0 = 0, x1 = w, y1 = h;
  if (part) {
    // Clamping keeps the rectangle on screen and never negative: x -10 with width 30 on a
    // 100-pixel-wide screen gives x0 0 and x1 20.
    x0 = std::clamp(part->x, 0, w);
    y0 = std::clamp(part->y, 0, h);
    x1 = std::clamp(part->x + part->width, x0, w);
    y1 = std::clamp(part->y + part->height, y0, h);
  }
  // The buffer covers the whole screen at 3 bytes per pixel, so a partial capture lands at its own
  // position and the rest stays black.
  shot.rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
  if (x1 > x0 && y1 > y0) {
    const int pw = x1 - x0, ph = y1 - y0;
    xcb_get_image_cookie_t cookie = xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root, static_cast<std::int16_t>(x0),
                                                  static_cast<std::int16_t>(y0), static_cast<std::uint16_t>(pw),
                                                  static_cast<std::uint16_t>(ph), ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(xcb_get_image_reply(c.get(), cookie, nullptr),
                                                                       &std::free);
    if (!image) return Screenshot{};
    const std::size_t pixels = static_cast<std::size_t>(pw) * ph;
    // With 32 bits per pixel the rows carry no padding, so row y starts at y * pw * 4 and the data
    // must hold at least 4 bytes per pixel.
    if (xcb_get_image_data_length(image.get()) < static_cast<int>(pixels * 4)) return Screenshot{};
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const bool msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const Channel red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
    for (int y = 0; y < ph; ++y) {
      std::uint8_t* out = &shot.rgb[(static_cast<std::size_t>(y0 + y) * w + x0) * 3];
      const std::uint8_t* p = data + static_cast<std::size_t>(y) * pw * 4;
      for (int x = 0; x < pw; ++x, p += 4, out += 3) {
        // The 32-bit value is built in the server's byte order so the visual masks apply whatever
        // the host's order.
        const std::uint32_t pixel =
            msb_first ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3])
                      : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
        out[0] = red.of(pixel);
        out[1] = green.of(pixel);
        out[2] = blue.of(pixel);
      }
    }
  }
  // An empty rectangle skips the read but still returns a full-size black image.
  shot.width = w;
  shot.height = h;
  return shot;
}

}  // namespace kw::test
