/*
 * Draws, combines and transforms small sprites held in Pixels buffers, whose colours carry alpha
 * in the low byte. The shape functions write through Pixels::set, which ignores coordinates
 * outside the buffer, so a shape may hang over an edge. Ellipses and thick segments are tested at
 * pixel centres, hence the + 0.5, and the shaded shapes turn a light value into a colour through
 * ramp_pick. Outlining, rim shading, recolouring and blitting change a buffer in place, while the
 * crop, flip, scale and rotate functions return a new one.
 */
#include "draw.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

// Out-of-range alpha is clamped rather than wrapped: 300 becomes 255 and -5 becomes 0.
uint32_t with_alpha(uint32_t c, int a) {
    return (c & 0xFFFFFF00u) | uint32_t(std::clamp(a, 0, 255));
}

// Blends the four bytes separately, alpha included. Keep t within 0 to 1, since a channel pushed
// past 255 would spill into its neighbour. Halfway from 0 to 255 is 127.5, which rounds to 128.
uint32_t mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        double ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << s;
    }
    return out;
}

void fill_rect(Pixels& p, int x, int y, int w, int h, uint32_t c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) p.set(i, j, c);
}
// Both ends are drawn and may come in either order: 5 to 2 paints four pixels.
void hline(Pixels& p, int x0, int x1, int y, uint32_t c) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) p.set(x, y, c);
}
void vline(Pixels& p, int x, int y0, int y1, uint32_t c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) p.set(x, y, c);
}

void line(Pixels& p, int x0, int y0, int x1, int y1, uint32_t c) {
    // Bresenham's method with dy kept negative, so one error term serves both axes. From (0,0) to
    // (3,1), err starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        p.set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Taken once before either step, so both tests see the same error and a diagonal move can
        // happen in one round.
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

namespace {
// Distance from (px, py) to the segment, and the position t along it.
double seg_dist(double px, double py, double x0, double y0, double x1, double y1, double* t_out,
                double* side) {
    double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
    // A segment of zero length keeps t at 0, so the distance is measured to its single point and a
    // thick line becomes a dot.
    double t = len2 > 0 ? ((px - x0) * vx + (py - y0) * vy) / len2 : 0;
    // Clamping to the end points is what gives thick segments their round caps.
    t = std::clamp(t, 0.0, 1.0);
    double qx = x0 + vx * t - px, qy = y0 + vy * t - py;
    if (t_out) *t_out = t;
    if (side) {
        // Signed offset across the segment, positive towards the upper left light.
        double len = std::sqrt(len2) + 1e-9;
        double nx = -vy / len, ny = vx / len;
        // Of the two normals, take the one pointing up and left (y grows downwards), so swapping
        // the end points does not swap the lit side. On a segment running exactly down-right the
        // sum is zero and the point order decides.
        if (nx + ny > 0) nx = -nx, ny = -ny;
        *side = -(qx * nx + qy * ny);
    }
    return std::sqrt(qx * qx + qy * qy);
}
}  // namespace

void thick_line(Pixels& p, double x0, double y0, double x1, double y1, double w, uint32_t c) {
    // The margin of w is more than the w / 2 reach, so the box cuts nothing off; the distance test
    // decides the shape.
    int minx = int(std::floor(std::min(x0, x1) - w)), maxx = int(std::ceil(std::max(x0, x1) + w));
    int miny = int(std::floor(std::min(y0, y1) - w)), maxy = int(std::ceil(std::max(y0, y1) + w));
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x)
            if (seg_dist(x + 0.5, y + 0.5, x0, y0, x1, y1, nullptr, nullptr) <= w / 2)
                p.set(x, y, c);
}

void fill_ellipse(Pixels& p, double cx, double cy, double rx, double ry, uint32_t c, bool dither) {
    for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
        for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
            // Scales the offset so that the rim lies at distance 1. Both radii are divisors and
            // must be above zero.
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy > 1.0) continue;
            // The pattern follows buffer coordinates, not the ellipse, so dithered shapes that
            // overlap share one checkerboard.
            if (dither && ((x + y) & 1)) continue;
            p.set(x, y, c);
        }
}

namespace {
uint32_t ramp_pick(const Ramp& ramp, double light) {
    // Stopping short of 1 keeps the index in range: with four colours 0.999 gives 3, where 1.0
    // would give 4. The ramp must hold at least one colour.
    light = std::clamp(light, 0.0, 0.999);
    return ramp[size_t(light * ramp.size())];
}
}  // namespace

void shaded_ellipse(Pixels& p, double cx, double cy, double rx, double ry, const Ramp& ramp,
                    double bias) {
    for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
        for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            double r2 = dx * dx + dy * dy;
            if (r2 > 1.0) continue;
            // Height of a unit ball above this pixel; the test before it keeps the root's argument
            // from going negative. At the centre dz is 1 and the light 0.727 without bias, the
            // third of four colours.
            double dz = std::sqrt(1.0 - r2);
            // Light from the upper left and a little in front.
            double l = (-0.5 * dx - 0.6 * dy + 0.62 * dz) * 0.85 + 0.2 + bias;
            p.set(x, y, ramp_pick(ramp, l));
        }
}

void shaded_limb(Pixels& p, double x0, double y0, double x1, double y1, double w,
                 const Ramp& ramp) {
    int minx = int(std::floor(std::min(x0, x1) - w)), maxx = int(std::ceil(std::max(x0, x1) + w));
    int miny = int(std::floor(std::min(y0, y1) - w)), maxy = int(std::ceil(std::max(y0, y1) + w));
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x) {
            double side = 0;
            double d = seg_dist(x + 0.5, y + 0.5, x0, y0, x1, y1, nullptr, &side);
            if (d > w / 2) continue;
            // Runs from 0.1 on the shaded edge through 0.55 on the axis to 1.0 on the lit edge.
            // The tiny addend avoids dividing by zero when w is 0.
            double l = 0.55 + 0.45 * (side / (w / 2 + 1e-9));
            p.set(x, y, ramp_pick(ramp, l));
        }
}

void shaded_box(Pixels& p, int x, int y, int w, int h, const Ramp& ramp, int radius) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            int cx = std::min(i, w - 1 - i), cy = std::min(j, h - 1 - j);
            // Cuts a diagonal off each corner: radius 2 removes one pixel per corner, radius 3
            // removes three, and radius 1 none.
            if (cx < radius && cy < radius && (radius - cx) + (radius - cy) > radius + 1) continue;
            double l = 0.75 - 0.6 * double(j) / std::max(1, h - 1);
            if (j == 0) l = 0.99;
            if (i == 0) l += 0.15;
            // Comes last so that the dark right and bottom edges win over the bright top row and
            // left column where they meet.
            if (i == w - 1 || j == h - 1) l = 0.0;
            p.set(x + i, y + j, ramp_pick(ramp, l));
        }
}

void outline(Pixels& p, uint32_t c, bool corners) {
    // Neighbours are read from this copy; otherwise pixels painted in this pass could affect later
    // tests.
    Pixels src = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (opaque(src.at(x, y))) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    if (!corners && dx && dy) continue;
                    // Pixels already in the outline colour do not count, so a second call with the
                    // same colour adds no second ring.
                    if (src.inside(x + dx, y + dy) && opaque(src.at(x + dx, y + dy)) &&
                        src.at(x + dx, y + dy) != c)
                        near = true;
                }
            if (near) p.at(x, y) = c;
        }
}

void rim_shade(Pixels& p, const std::map<uint32_t, uint32_t>& darker) {
    Pixels src = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            uint32_t c = src.at(x, y);
            if (!opaque(c)) continue;
            // Pixels in the last column or row count as edges, since their neighbour lies outside.
            bool edge = !src.inside(x + 1, y + 1) || !opaque(src.at(x + 1, y + 1));
            auto it = darker.find(c);
            if (edge && it != darker.end()) p.at(x, y) = it->second;
        }
}

void blit(Pixels& dst, const Pixels& src, int x, int y) {
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i) {
            uint32_t c = src.at(i, j);
            int a = c & 0xFF;
            if (!a || !dst.inside(x + i, y + j)) continue;
            if (a == 255) {
                dst.at(x + i, y + j) = c;
                continue;
            }
            uint32_t d = dst.at(x + i, y + j);
            int da = d & 0xFF;
            // Source-over alpha: 128 on 128 gives 128 + 63 = 191, and the source colour then
            // weighs 128 / 191. It cannot be zero here because a is at least 1.
            int oa = a + da * (255 - a) / 255;
            // Over a clear pixel the source colour is taken whole, so the colour bytes hidden
            // under zero alpha do not tint it.
            uint32_t rgb = da ? mix(d, c, double(a) / oa) : c;
            dst.at(x + i, y + j) = with_alpha(rgb, oa);
        }
}

Pixels crop(const Pixels& src, int sx, int sy, int w, int h) {
    Pixels out(w, h);
    // The result keeps the requested size; parts beyond the source stay clear.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (src.inside(sx + i, sy + j)) out.at(i, j) = src.at(sx + i, sy + j);
    return out;
}

Pixels flip_x(const Pixels& src) {
    Pixels out(src.w, src.h);
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i) out.at(src.w - 1 - i, j) = src.at(i, j);
    return out;
}

// Each source pixel becomes an f x f block, so f must be at least 1.
Pixels scale_nearest(const Pixels& src, int f) {
    Pixels out(src.w * f, src.h * f);
    for (int j = 0; j < out.h; ++j)
        for (int i = 0; i < out.w; ++i) out.at(i, j) = src.at(i / f, j / f);
    return out;
}

Pixels rotate_nearest(const Pixels& src, double deg, double cx, double cy) {
    Pixels out(src.w, src.h);
    double r = deg * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i) {
            // Inverse map: screen y points down, so counter-clockwise on screen flips the sign.
            double dx = i + 0.5 - cx, dy = j + 0.5 - cy;
            // Looking up a source for each target pixel leaves no holes. At 90 degrees a target 5
            // left of the centre reads 5 above it, so the top turns to the left.
            double sx = c * dx - s * dy + cx, sy = s * dx + c * dy + cy;
            int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            if (src.inside(ix, iy)) out.at(i, j) = src.at(ix, iy);
        }
    return out;
}

Pixels from_grid(const std::vector<std::string>& rows, const std::map<char, uint32_t>& colours) {
    int w = 0;
    // The longest row sets the width; shorter rows end in clear pixels, as do characters without a
    // colour.
    for (auto& r : rows) w = std::max(w, int(r.size()));
    Pixels out(w, int(rows.size()));
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[y].size()); ++x) {
            char ch = rows[y][x];
            if (ch == ' ' || ch == '.') continue;
            auto it = colours.find(ch);
            if (it != colours.end()) out.at(x, y) = it->second;
        }
    return out;
}

void recolour(Pixels& p, const std::map<uint32_t, uint32_t>& swap) {
    for (auto& c : p.px) {
        // One lookup per pixel, so a map can exchange two colours without the results being mapped
        // again.
        auto it = swap.find(c);
        if (it != swap.end()) c = it->second;
    }
}

}  // namespace assetgen
