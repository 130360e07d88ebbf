#pragma once
// Small pixel-art toolkit: shaded shapes, outlines, grids and transforms over Pixels.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "image_io.h"

namespace assetgen {

// A colour ramp from darkest to lightest; shading picks a step along it.
using Ramp = std::vector<uint32_t>;

// Deterministic generator (xorshift); the standard distributions differ between libraries.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 11);
    }
    double unit() { return (next() & 0xFFFFFF) / double(0x1000000); }               // [0, 1)
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }  // [lo, hi]
};

inline bool opaque(uint32_t c) {
    return (c & 0xFF) != 0;
}
uint32_t with_alpha(uint32_t c, int a);
uint32_t mix(uint32_t a, uint32_t b, double t);  // straight blend of two colours

void fill_rect(Pixels& p, int x, int y, int w, int h, uint32_t c);
void hline(Pixels& p, int x0, int x1, int y, uint32_t c);
void vline(Pixels& p, int x, int y0, int y1, uint32_t c);
void line(Pixels& p, int x0, int y0, int x1, int y1, uint32_t c);
// A line `w` pixels thick (a row of parallel lines).
void thick_line(Pixels& p, double x0, double y0, double x1, double y1, double w, uint32_t c);
// A filled ellipse of one colour; with `dither` only a checkerboard of it.
void fill_ellipse(Pixels& p, double cx, double cy, double rx, double ry, uint32_t c,
                  bool dither = false);
// An ellipse shaded along `ramp` as a ball lit from the upper left.
void shaded_ellipse(Pixels& p, double cx, double cy, double rx, double ry, const Ramp& ramp,
                    double bias = 0.0);
// A thick segment shaded as a cylinder lit from the upper left (limbs, barrels).
void shaded_limb(Pixels& p, double x0, double y0, double x1, double y1, double w, const Ramp& ramp);
// Rounded box shaded top-light / bottom-dark along `ramp`.
void shaded_box(Pixels& p, int x, int y, int w, int h, const Ramp& ramp, int radius = 1);

// Adds a one-pixel outline of `c` around every opaque pixel (4-neighbourhood, or 8 when `corners`).
void outline(Pixels& p, uint32_t c, bool corners = false);
// Darkens, towards `c`, opaque pixels whose lower-right neighbour is clear: a rim shadow.
void rim_shade(Pixels& p, const std::map<uint32_t, uint32_t>& darker);

// Copies `src` onto `dst` at (x, y); clear source pixels are skipped, half-clear ones blended.
void blit(Pixels& dst, const Pixels& src, int x, int y);
// Copies a `w` x `h` region of `src` from (sx, sy).
Pixels crop(const Pixels& src, int sx, int sy, int w, int h);
Pixels flip_x(const Pixels& src);
Pixels scale_nearest(const Pixels& src, int factor);
// Nearest-neighbour rotation by `deg` (counter-clockwise on screen) around (cx, cy), same size.
Pixels rotate_nearest(const Pixels& src, double deg, double cx, double cy);

// Draws a text grid: each character maps to a colour; ' ' and '.' are clear.
Pixels from_grid(const std::vector<std::string>& rows, const std::map<char, uint32_t>& colours);

// Maps every opaque colour through `swap` (colours not in it stay).
void recolour(Pixels& p, const std::map<uint32_t, uint32_t>& swap);

}  // namespace assetgen
