// The noise and shading helpers every tile-set drawing file uses.
#include "tileset_draw.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace assetgen::tiles {

// Blends random values at the corners of a cells x cells grid, giving a result from 0 up to 1.
// With period 32 and 4 cells each cell is 8 pixels wide, so x = 32 falls on grid column 4, which
// wraps to column 0. Both period and cells must be positive.
float pnoise(float x, float y, int period, int cells, int seed) {
    float cs = float(period) / float(cells);
    float fx = x / cs, fy = y / cs;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float tx = fx - float(x0), ty = fy - float(y0);
    // Smoothstep flattens the blend at cell borders, hiding creases where cells meet.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int i, int j) {
        // Adding cells after the first remainder handles negative input: column -1 becomes 3 of 4.
        return rnd(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
    };
    float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

// The shape test is also asked about points up to 2 pixels outside the image, so it must accept
// any coordinates. A shape that continues past the border gets no outline there, which lets
// neighbouring tiles join.
void blob(const Img& im, const std::function<bool(int, int)>& inside, const Ramp& r,
          uint32_t outline, int seed) {
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            if (!inside(x, y)) continue;
            bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            uint32_t c;
            // Passing 0 as outline leaves edge pixels to the shading below. The light side is
            // tested before the dark one, so thin shapes come out light; the remaining core is mid
            // tone with about 8% light specks. The ramp's hi shade is not used.
            if (edge && outline)
                c = outline;
            else if (!inside(x - 1, y - 1) || !inside(x, y - 2))
                c = r.light;
            else if (!inside(x + 1, y + 1) || !inside(x, y + 2))
                c = r.dark;
            else
                c = rnd(x, y, seed) < 0.08f ? r.light : r.mid;
            im.put(x, y, c);
        }
}

void fill(const Img& im, int x0, int y0, int w, int h, uint32_t c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) im.put(x, y, c);
}

Img tile_at(Pixels& sheet, int T, int index) {
    // Tiles are numbered row by row: with 16 columns, index 35 is column 3, row 2.
    return Img{&sheet, (index % kCols) * T, (index / kCols) * T, T, T};
}

std::function<bool(int, int)> ellipse(float cx, float cy, float rx, float ry) {
    // Captures by value, so the returned test outlives this call. Adding 0.5 measures from the
    // pixel's centre.
    return [=](int x, int y) {
        float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
        return dx * dx + dy * dy <= 1.0f;
    };
}
std::function<bool(int, int)> rect_shape(int x0, int y0, int w, int h) {
    return [=](int x, int y) { return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h; };
}

// Only pixels whose alpha, the low byte, is zero are written, so art already drawn stays intact
// and overlapping shadows do not darken each other.
void soft_shadow(const Img& im, float cx, float cy, float rx, float ry) {
    auto in = ellipse(cx, cy, rx, ry);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x)
            if (in(x, y) && (im.get(x, y) & 0xff) == 0) im.put(x, y, with_alpha(kInk, 0x60));
}

void canopy(const Img& im, int seed, const Ramp& leaves, int lumps) {
    int W = im.w, H = im.h;
    std::vector<std::array<float, 3>> c;
    for (int i = 0; i < lumps; ++i) {
        // Lump centres lie 0.15 to 0.35 of the tile from its middle, at any angle.
        float a = rnd(i, seed, 1) * 6.283f, r = (0.15f + 0.2f * rnd(i, seed, 2));
        c.push_back({W * (0.5f + r * std::cos(a)), H * (0.5f + r * std::sin(a)),
                     std::min(W, H) * (0.2f + 0.08f * rnd(i, seed, 3))});
    }
    // Added last, the central lump lies on top of the others and closes any gap between them.
    c.push_back({W * 0.5f, H * 0.5f, std::min(W, H) * 0.32f});
    auto in_any = [&](int x, int y) {
        for (auto& k : c) {
            float dx = x + 0.5f - k[0], dy = y + 0.5f - k[1];
            if (dx * dx + dy * dy <= k[2] * k[2]) return true;
        }
        return false;
    };
    // shade each lump by its own light, the outline on the union
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!in_any(x, y)) continue;
            bool edge =
                !in_any(x - 1, y) || !in_any(x + 1, y) || !in_any(x, y - 1) || !in_any(x, y + 1);
            if (edge) {
                im.put(x, y, kInk);
                continue;
            }
            // topmost lump containing the pixel (later lumps are on top)
            int top = -1;
            for (int i = int(c.size()) - 1; i >= 0; --i) {
                float dx = x + 0.5f - c[size_t(i)][0], dy = y + 0.5f - c[size_t(i)][1];
                if (dx * dx + dy * dy <= c[size_t(i)][2] * c[size_t(i)][2]) {
                    top = i;
                    break;
                }
            }
            // top is never -1 here, because in_any() passed using the same circles and the same
            // test.
            auto& k = c[size_t(top)];
            float dx = (x + 0.5f - k[0]) / k[2], dy = (y + 0.5f - k[1]) / k[2];
            // Positive towards the upper left of the lump: an offset of -0.5 on both axes gives
            // 0.5, the brightest shade. Noise of up to 0.075 breaks up the bands.
            float light = -(dx + dy) * 0.5f + 0.15f * (rnd(x, y, seed + 9) - 0.5f);
            float rim = dx * dx + dy * dy;
            uint32_t col;
            // Inks the lower-right rim of each lump, which separates it from the lumps it
            // overlaps.
            if (rim > 0.8f && dx + dy > 0.3f)
                col = kInk;
            else if (light > 0.35f)
                col = leaves.hi;
            else if (light > 0.0f)
                col = leaves.light;
            else if (light > -0.35f)
                col = leaves.mid;
            else
                col = leaves.dark;
            im.put(x, y, col);
        }
}

}  // namespace assetgen::tiles
