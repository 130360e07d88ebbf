#pragma once
// What the tile-set drawing files share: the sheet's tile indices, the themes, a sheet rectangle
// to draw in, and the noise and shading helpers. Private to the generator's tile sets.
#include <cstdint>
#include <functional>
#include <vector>

#include "image_io.h"
#include "palette.h"
#include "tile_layout.h"

namespace assetgen::tiles {

inline const Tile_layout& kLayout = tile_layout();
inline const int kCols = kLayout.cols;
inline const int kRows = kLayout.rows;
inline const int kGround = kLayout.ground, kOverlay = kLayout.overlay, kWall = kLayout.wall,
                 kDecal = kLayout.decal, kShadow = kLayout.shadow, kProp = kLayout.prop,
                 kOver = kLayout.over, kStampRow = kLayout.stamp_row;

enum class Theme { Village, Bunker, Forest };

// A rectangle of the sheet that drawing code addresses in local pixels.
struct Img {
    Pixels* p;
    int ox, oy, w, h;
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    void put(int x, int y, uint32_t c) const {
        if (in(x, y)) p->at(ox + x, oy + y) = c;
    }
    uint32_t get(int x, int y) const { return in(x, y) ? p->at(ox + x, oy + y) : 0; }
};

struct Ramp {
    uint32_t dark, mid, light, hi;
};

inline uint32_t hash3(int x, int y, int s) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(s) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
inline float rnd(int x, int y, int s) {
    return float(hash3(x, y, s) & 0xffffff) / float(0x1000000);
}

// Value noise that repeats every `period` pixels, so textures tile seamlessly.
float pnoise(float x, float y, int period, int cells, int seed);

inline constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

inline uint32_t with_alpha(uint32_t c, int a) {
    return (c & 0xffffff00u) | uint32_t(a & 0xff);
}

// Pixel-art shading of a filled shape lit from the top-left: outline, rim light, core, shade.
void blob(const Img& im, const std::function<bool(int, int)>& inside, const Ramp& r,
          uint32_t outline = kInk, int seed = 0);

void fill(const Img& im, int x0, int y0, int w, int h, uint32_t c);

// Each ground kind is a function filling a T x T tile for a variant number.
struct ThemeDef {
    Theme theme;
    int T;
    std::vector<std::function<void(const Img&, int)>> ground;  // 4 kinds
    int overlay_kind[3];                                       // ground kind shown by overlay
    uint32_t overlay_edge[3];
};

Img tile_at(Pixels& sheet, int T, int index);

// Elliptic shape helper in local pixels.
std::function<bool(int, int)> ellipse(float cx, float cy, float rx, float ry);
std::function<bool(int, int)> rect_shape(int x0, int y0, int w, int h);

void soft_shadow(const Img& im, float cx, float cy, float rx, float ry);
void canopy(const Img& im, int seed, const Ramp& leaves, int lumps);

// The ramps the props, decals, overhead tiles and stamps share; only the leaves change by theme.
struct Prop_ramps {
    Ramp bark{kUmber, kBark, kLeather, kTan};
    Ramp stone{kSlate, kIron, kSteel, kAsh};
    Ramp wood{kBark, kLeather, kTan, kSand};
    Ramp metal{kSlate, kIron, kSteel, kAsh};
    Ramp leafy;
    explicit Prop_ramps(Theme th)
        : leafy(th == Theme::Forest ? Ramp{kRotDark, kOliveDark, kOlive, kOliveLight}
                                    : Ramp{kOliveDark, kOlive, kOliveLight, kKhaki}) {}
};

// The sections of the sheet past the walls and shadows, each in its own file, drawn in this order.
void draw_props(Pixels& sheet, const ThemeDef& d);     // 1x1 props (blocking)
void draw_decals(Pixels& sheet, const ThemeDef& d);    // decals (not blocking)
void draw_overhead(Pixels& sheet, const ThemeDef& d);  // overhead tiles (drawn above sprites)
void draw_stamps(Pixels& sheet, const ThemeDef& d);    // multi-tile stamps

}  // namespace assetgen::tiles
