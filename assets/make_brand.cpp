// Draws assets/brand.png: a rounded dark teal square with a white arrow
// pointing right above a light cyan arrow pointing left. Run by
// scripts/make-brand.sh; the PNG it writes is committed, so the build never
// needs this program.
#include <stb_image_write.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr int kSamples = 8;  // per axis, per pixel

struct Rgb {
  double r, g, b;
};

bool in_rounded_square(double x, double y) {
  constexpr double lo = 8.0, hi = 248.0, radius = 54.0;
  if (x < lo || x > hi || y < lo || y > hi) return false;
  double cx = std::fmin(std::fmax(x, lo + radius), hi - radius);
  double cy = std::fmin(std::fmax(y, lo + radius), hi - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

double cross(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool in_triangle(double px, double py, const std::array<double, 6>& t) {
  double d1 = cross(t[0], t[1], t[2], t[3], px, py);
  double d2 = cross(t[2], t[3], t[4], t[5], px, py);
  double d3 = cross(t[4], t[5], t[0], t[1], px, py);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0;
  bool pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

// A horizontal arrow: a shaft with a round tail cap and a triangular head.
// `dir` is +1 for an arrow pointing right, -1 for one pointing left.
bool in_arrow(double x, double y, double tail_x, double tip_x, double cy, int dir) {
  constexpr double half_shaft = 12.0, half_head = 32.0, head_len = 46.0;
  double head_base = tip_x - dir * head_len;
  double shaft_lo = std::fmin(tail_x, head_base + dir * 2.0);
  double shaft_hi = std::fmax(tail_x, head_base + dir * 2.0);
  if (x >= shaft_lo && x <= shaft_hi && std::fabs(y - cy) <= half_shaft) return true;
  double dx = x - tail_x, dy = y - cy;
  if (dx * dx + dy * dy <= half_shaft * half_shaft) return true;
  return in_triangle(x, y, {tip_x, cy, head_base, cy - half_head, head_base, cy + half_head});
}

Rgb background(double y) {
  // A slight vertical gradient of dark teal.
  double t = (y - 8.0) / 240.0;
  Rgb top{16, 104, 120}, bottom{7, 66, 80};
  return {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
          top.b + (bottom.b - top.b) * t};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_brand OUT.png\n");
    return 2;
  }
  const Rgb white{255, 255, 255}, cyan{128, 226, 238};
  std::vector<unsigned char> pixels(kSide * kSide * 4);
  for (int py = 0; py < kSide; ++py) {
    for (int px = 0; px < kSide; ++px) {
      double r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          double x = px + (sx + 0.5) / kSamples, y = py + (sy + 0.5) / kSamples;
          if (!in_rounded_square(x, y)) continue;
          Rgb c = background(y);
          if (in_arrow(x, y, 70.0, 192.0, 102.0, +1)) c = white;
          else if (in_arrow(x, y, 186.0, 64.0, 156.0, -1)) c = cyan;
          r += c.r; g += c.g; b += c.b; a += 1.0;
        }
      }
      unsigned char* out = &pixels[(py * kSide + px) * 4];
      if (a == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        continue;
      }
      // Straight (not premultiplied) alpha, as PNG stores it.
      out[0] = static_cast<unsigned char>(std::lround(r / a));
      out[1] = static_cast<unsigned char>(std::lround(g / a));
      out[2] = static_cast<unsigned char>(std::lround(b / a));
      out[3] = static_cast<unsigned char>(std::lround(255.0 * a / (kSamples * kSamples)));
    }
  }
  if (!stbi_write_png(argv[1], kSide, kSide, 4, pixels.data(), kSide * 4)) {
    std::fprintf(stderr, "make_brand: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
