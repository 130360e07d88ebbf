// Tile sets of the three maps. Every map uses the same sheet layout (16 tiles a row), drawn in its
// own theme and tile size, so tools/mapgen can address tiles by fixed index:
//   0    ground: 4 kinds x 8 variants
//   32   overlays: 3 kinds x 16 corner masks (bit 1 NW, 2 NE, 4 SW, 8 SE)
//   80   walls: 3 types x 256 neighbour masks (1 N, 2 E, 4 S, 8 W, 16 NE, 32 SE, 64 SW, 128 NW)
//   848  decals (32), 880 shadows (16: bit 1 wall north, 2 wall west, 4 wall north-west)
//   896  props (16), 912 overhead tiles (16), row 58 on: multi-tile stamps
// The layout itself comes from tools/tile_layout.json, which tools/mapgen reads as well.
#include "tilesets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "image_io.h"
#include "palette.h"
#include "tile_layout.h"

namespace assetgen {
namespace {

const Tile_layout& kLayout = tile_layout();
const int kCols = kLayout.cols;
const int kRows = kLayout.rows;
const int kGround = kLayout.ground, kOverlay = kLayout.overlay, kWall = kLayout.wall,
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

uint32_t hash3(int x, int y, int s) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(s) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float rnd(int x, int y, int s) {
    return float(hash3(x, y, s) & 0xffffff) / float(0x1000000);
}

// Value noise that repeats every `period` pixels, so textures tile seamlessly.
float pnoise(float x, float y, int period, int cells, int seed) {
    float cs = float(period) / float(cells);
    float fx = x / cs, fy = y / cs;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float tx = fx - float(x0), ty = fy - float(y0);
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int i, int j) {
        return rnd(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
    };
    float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

uint32_t with_alpha(uint32_t c, int a) {
    return (c & 0xffffff00u) | uint32_t(a & 0xff);
}

// Pixel-art shading of a filled shape lit from the top-left: outline, rim light, core, shade.
void blob(const Img& im, const std::function<bool(int, int)>& inside, const Ramp& r,
          uint32_t outline = kInk, int seed = 0) {
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            if (!inside(x, y)) continue;
            bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            uint32_t c;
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

// ---------------------------------------------------------------- ground textures
// Each ground kind is a function filling a T x T tile for a variant number.
struct ThemeDef {
    Theme theme;
    int T;
    std::vector<std::function<void(const Img&, int)>> ground;  // 4 kinds
    int overlay_kind[3];                                       // ground kind shown by overlay
    uint32_t overlay_edge[3];
};

// Smooth two-octave noise through a three-step ramp: mostly the middle colour, patches of the
// dark and light ones, dithered only in a narrow band at their edges.
void noise_fill(const Img& im, const std::vector<uint32_t>& ramp, int seed, float lo = 0.3f,
                float hi = 0.7f) {
    int T = im.w;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            float n = 0.5f * pnoise(x, y, T, 4, seed) + 0.3f * pnoise(x, y, T, 8, seed + 1) +
                      0.2f * pnoise(x, y, T, 2, seed + 2);
            float t = (float(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f;
            n += t * 0.08f;
            size_t i = n < lo ? 0 : (n > hi ? 2 : 1);
            if (ramp.size() > 3 && n > hi + 0.08f) i = 3;
            im.put(x, y, ramp[std::min(i, ramp.size() - 1)]);
        }
}

void grass(const Img& im, int v, const std::vector<uint32_t>& ramp, uint32_t blade,
           uint32_t blade_hi) {
    int T = im.w;
    noise_fill(im, ramp, 11 + v * 7, 0.32f, 0.7f);
    int blades = T * T / 40;
    for (int i = 0; i < blades; ++i) {
        int x = int(rnd(i, v, 3) * T), y = int(rnd(i, v, 4) * T);
        int len = 2 + int(rnd(i, v, 5) * (T / 10 + 1));
        im.put(x, (y + 1) % T, ramp[0]);  // the blade's shadow at its root
        for (int k = 0; k < len; ++k) im.put(x, (y - k + T) % T, k == len - 1 ? blade_hi : blade);
    }
    if (v >= 5) {  // a few flowers or pebbles
        uint32_t cols[] = {kBone, kGold, kPink, kLilac};
        int n = 1 + v - 5;
        for (int i = 0; i < n; ++i) {
            int x = 2 + int(rnd(i, v, 8) * (T - 4)), y = 2 + int(rnd(i, v, 9) * (T - 4));
            uint32_t c = cols[(v + i) % 4];
            im.put(x, y, c);
            if (T >= 32) {
                im.put(x + 1, y, c);
                im.put(x, y + 1, c);
                im.put(x + 1, y + 1, kAmber);
            }
        }
    }
}

void dirt(const Img& im, int v, const std::vector<uint32_t>& ramp, uint32_t pebble_lo,
          uint32_t pebble_hi) {
    int T = im.w;
    noise_fill(im, ramp, 31 + v * 5, 0.25f, 0.72f);
    int n = (v % 3) + (T >= 32 ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        int x = 1 + int(rnd(i, v, 12) * (T - 3)), y = 1 + int(rnd(i, v, 13) * (T - 3));
        int s = T >= 32 ? 2 : 1;
        fill(im, x, y, s, s, pebble_hi);
        fill(im, x + s, y + s, 1, 1, pebble_lo);
        fill(im, x, y + s, s, 1, pebble_lo);
    }
}

// Stones in running bond, mortar between them; each stone has its own tone and is lit from the
// top-left. Stones that cross the tile's edge wrap, so the tile repeats without seams.
void cobbles(const Img& im, int v, const Ramp& r, uint32_t mortar, int rows_per_tile, bool moss) {
    int T = im.w;
    fill(im, 0, 0, T, T, mortar);
    int sh = T / rows_per_tile;
    for (int row = 0; row < rows_per_tile; ++row) {
        int off = (row % 2) ? sh / 2 : 0;
        for (int k = -1; k <= rows_per_tile; ++k) {
            int x0 = k * sh + off, y0 = row * sh;
            int id = ((k + rows_per_tile) % rows_per_tile) * 7 + row;
            if (v >= 6 && rnd(id, v, 21) < 0.3f) continue;  // a stone gone, mortar showing
            float tone = rnd(id, v, 22);
            uint32_t base = tone < 0.18f ? r.dark : (tone > 0.82f ? r.light : r.mid);
            uint32_t lit = base == r.light ? r.hi : r.light;
            uint32_t shade = base == r.dark ? mortar : r.dark;
            auto inside = [&](int lx, int ly) {
                if (lx < 1 || ly < 1 || lx > sh - 1 || ly > sh - 1) return false;
                bool corner = (lx == 1 || lx == sh - 1) && (ly == 1 || ly == sh - 1);
                return !corner;
            };
            for (int ly = 0; ly < sh; ++ly)
                for (int lx = 0; lx < sh; ++lx) {
                    if (!inside(lx, ly)) continue;
                    uint32_t c = base;
                    if (!inside(lx, ly - 1))
                        c = lit;
                    else if (!inside(lx, ly + 1) || !inside(lx + 1, ly))
                        c = shade;
                    else if (rnd(lx + x0, ly + y0, v + 40) < 0.06f)
                        c = shade;
                    int x = ((x0 + lx) % T + T) % T, y = y0 + ly;
                    im.put(x, y, c);
                }
        }
    }
    if (moss)  // moss in the joints
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (im.get(x, y) == mortar && pnoise(x, y, T, 4, v + 45) > 0.55f)
                    im.put(x, y, (x + y) % 3 ? kOliveDark : kRotDark);
    if (v == 5 || v == 7) {  // a crack
        int x = int(rnd(v, 1, 50) * T), y = 0;
        for (; y < T; ++y) {
            im.put(x, y, mortar);
            if (rnd(x, y, 51) < 0.4f) x = (x + (rnd(x, y, 52) < 0.5f ? T - 1 : 1)) % T;
        }
    }
}

// Paving slabs: per variant a different split of the tile into slabs, each lit from the top,
// some chipped or cracked; moss grows in the joints.
void flagstones(const Img& im, int v, const Ramp& r, uint32_t joint, bool moss) {
    int T = im.w, h = T / 2;
    struct S {
        int x, y, w, h;
    };
    std::vector<S> slabs;
    switch (v % 4) {
        case 0:
            slabs = {{0, 0, h, h}, {h, 0, h, h}, {0, h, h, h}, {h, h, h, h}};
            break;
        case 1:
            slabs = {{0, 0, T, h}, {0, h, h, h}, {h, h, h, h}};
            break;
        case 2:
            slabs = {{0, 0, h, T}, {h, 0, h, h}, {h, h, h, h}};
            break;
        default:
            slabs = {{0, 0, T, T}};
            break;
    }
    fill(im, 0, 0, T, T, joint);
    for (size_t k = 0; k < slabs.size(); ++k) {
        const S& s = slabs[k];
        float tone = rnd(int(k), v, 120);
        uint32_t base = tone < 0.2f ? r.dark : (tone > 0.85f ? r.light : r.mid);
        for (int y = s.y + 1; y < s.y + s.h; ++y)
            for (int x = s.x + 1; x < s.x + s.w; ++x) {
                uint32_t c = base;
                if (y == s.y + 1)
                    c = base == r.light ? r.hi : r.light;
                else if (y == s.y + s.h - 1 || x == s.x + s.w - 1)
                    c = base == r.dark ? joint : r.dark;
                else if (rnd(x, y, v * 5 + int(k)) < 0.05f)
                    c = base == r.dark ? r.mid : r.dark;
                else if (pnoise(x, y, T, 2, v * 7 + int(k)) > 0.7f)
                    c = base == r.light ? r.mid : base;
                im.put(x, y, c);
            }
        if (rnd(int(k), v, 121) < 0.3f)  // a chipped corner
            fill(im, s.x + s.w - 3, s.y + s.h - 3, 3, 3, joint);
    }
    if (v >= 5) {  // a crack across
        int x = T / 4 + int(rnd(v, 3, 122) * T / 2);
        for (int y = 0; y < T; ++y) {
            im.put(x, y, joint);
            if (rnd(x, y, 123) < 0.45f)
                x = std::clamp(x + (rnd(x, y, 124) < 0.5f ? -1 : 1), 1, T - 2);
        }
    }
    if (moss)
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (im.get(x, y) == joint && pnoise(x, y, T, 4, v + 125) > 0.45f)
                    im.put(x, y, (x * 3 + y) % 4 ? kOliveDark : kOlive);
}

void planks(const Img& im, int v, const Ramp& r, uint32_t line) {
    int T = im.w, ph = std::max(4, T / 4);
    for (int y = 0; y < T; ++y) {
        int row = y / ph;
        uint32_t base = (row + v) % 3 == 0 ? r.dark : ((row + v) % 3 == 1 ? r.mid : r.light);
        for (int x = 0; x < T; ++x) {
            uint32_t c = base;
            if (y % ph == ph - 1)
                c = line;
            else if (rnd(x / 3, y, v * 13 + row) < 0.12f)
                c = (base == r.dark) ? r.mid : r.dark;
            im.put(x, y, c);
        }
        // a plank end seam per row
        int seam = int(rnd(row, v, 61) * T);
        if (y % ph != ph - 1) im.put(seam, y, line);
        if (y % ph == 1) im.put((seam + 2) % T, y, kIron);
    }
    if (v >= 6) {  // scorch marks of the fire
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (pnoise(x, y, T, 4, v * 3) > 0.68f) im.put(x, y, kUmber);
    }
}

void concrete(const Img& im, int v, const std::vector<uint32_t>& ramp, uint32_t joint) {
    int T = im.w;
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            float n = 0.6f * pnoise(x, y, T, 4, v + 70) + 0.4f * pnoise(x, y, T, 8, v + 71);
            float t = (float(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f;
            n += t * 0.06f;
            uint32_t c = n > 0.8f ? ramp[2] : ramp[1];
            if (rnd(x, y, v + 72) < 0.03f) c = ramp[0];
            im.put(x, y, c);
        }
    for (int i = 0; i < T; ++i) {  // slab joints on the top and left edges
        im.put(i, 0, ramp[0]);
        im.put(0, i, ramp[0]);
    }
    if (v == 3 || v == 6) {  // hairline crack
        int x = T / 4 + int(rnd(v, 2, 72) * T / 2), y = 1;
        for (; y < T - 1; ++y) {
            im.put(x, y, joint);
            if (rnd(x, y, 73) < 0.5f) x += rnd(x, y, 74) < 0.5f ? -1 : 1;
        }
    }
    if (v == 5) {  // oil stain
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                float dx = x - T * 0.6f, dy = y - T * 0.55f;
                if (dx * dx + dy * dy * 1.6f < T * T * 0.06f && rnd(x, y, 75) < 0.7f)
                    im.put(x, y, kNight);
            }
    }
}

void tread_plate(const Img& im, int v, const Ramp& r) {
    int T = im.w;
    fill(im, 0, 0, T, T, r.mid);
    int step = T / 4;
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            int lx = x % step, ly = y % step;
            bool ridge = ((x / step + y / step) % 2 == 0) ? (lx == ly) : (lx == step - 1 - ly);
            if (ridge && lx > 0 && lx < step - 1) im.put(x, y, r.light);
            if (rnd(x, y, v + 80) < 0.05f) im.put(x, y, r.dark);
        }
    for (int i = 0; i < T; ++i) {
        im.put(i, T - 1, r.dark);
        im.put(T - 1, i, r.dark);
    }
    int d = std::max(2, T / 8);
    for (int cx : {d, T - 1 - d})
        for (int cy : {d, T - 1 - d}) {
            im.put(cx, cy, r.hi);
            im.put(cx + 1, cy + 1, kNight);
        }
    if (v >= 6)  // rust specks
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (pnoise(x, y, T, 4, v + 81) > 0.7f && rnd(x, y, v + 82) < 0.35f)
                    im.put(x, y, kRust);
}

void floor_tiles(const Img& im, int v, uint32_t a, uint32_t b, uint32_t grout) {
    int T = im.w, s = T / 2;
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            uint32_t c = ((x / s + y / s) % 2) ? a : b;
            if (x % s == 0 || y % s == 0)
                c = grout;
            else if (rnd(x, y, v + 90) < 0.04f)
                c = grout;
            im.put(x, y, c);
        }
    if (v >= 5) {  // a cracked or missing tile
        int qx = (v % 2) * s, qy = ((v / 2) % 2) * s;
        for (int y = qy + 1; y < qy + s; ++y)
            for (int x = qx + 1; x < qx + s; ++x)
                if (rnd(x, y, 91) < 0.6f) im.put(x, y, kSlate);
    }
}

void water(const Img& im, int seed) {
    int T = im.w;
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            float n = pnoise(x, y * 2.0f, T, 4, seed);
            uint32_t c = n > 0.72f ? kBlue : kDeepBlue;
            if (n > 0.86f && (y % 3) == 0) c = kSky;
            im.put(x, y, c);
        }
}

ThemeDef make_theme(Theme th) {
    ThemeDef d;
    d.theme = th;
    if (th == Theme::Village) {
        d.T = 16;
        d.ground = {
            [](const Img& im, int v) {
                grass(im, v, {kOliveDark, kOlive, kOliveLight}, kOliveLight, kKhaki);
            },
            [](const Img& im, int v) {
                dirt(im, v, {kUmber, kBark, kLeather}, kUmber, kTan);
            },
            [](const Img& im, int v) {
                cobbles(im, v, {kIron, kSteel, kSteel, kAsh}, kSlate, 2, false);
            },
            [](const Img& im, int v) {
                planks(im, v, {kBark, kLeather, kTan, kSand}, kUmber);
            },
        };
        d.overlay_kind[0] = 1;
        d.overlay_kind[1] = 2;
        d.overlay_kind[2] = 0;
        d.overlay_edge[0] = kUmber;
        d.overlay_edge[1] = kNight;
        d.overlay_edge[2] = kOliveDark;
    } else if (th == Theme::Bunker) {
        d.T = 32;
        d.ground = {
            [](const Img& im, int v) {
                concrete(im, v, {kSlate, kIron, kSteel}, kNight);
            },
            [](const Img& im, int v) {
                tread_plate(im, v, {kSlate, kIron, kSteel, kAsh});
            },
            [](const Img& im, int v) {
                dirt(im, v, {kBark, kLeather, kTan}, kBark, kSand);
            },
            [](const Img& im, int v) { floor_tiles(im, v, kAsh, kSteel, kIron); },
        };
        d.overlay_kind[0] = 2;
        d.overlay_kind[1] = 0;
        d.overlay_kind[2] = 1;
        d.overlay_edge[0] = kLeather;
        d.overlay_edge[1] = kNight;
        d.overlay_edge[2] = kNight;
    } else {
        d.T = 32;
        d.ground = {
            [](const Img& im, int v) {
                grass(im, v, {kOliveDark, kOlive, kRot}, kRotLight, kOliveLight);
            },
            [](const Img& im, int v) {  // forest floor: dark earth under fallen leaves
                noise_fill(im, {kUmber, kRotDark, kOliveDark}, 130 + v, 0.35f, 0.7f);
                int T = im.w;
                for (int i = 0; i < 14; ++i) {
                    int x = int(rnd(i, v, 101) * T), y = int(rnd(i, v, 102) * T);
                    uint32_t c = (i % 4 == 0)
                                     ? kRust
                                     : ((i % 4 == 1) ? kOrange : (i % 4 == 2 ? kBark : kOlive));
                    im.put(x, y, c);
                    im.put((x + 1) % T, y, c);
                    im.put(x, (y + 1) % T, i % 2 ? kUmber : c);
                }
            },
            [](const Img& im, int v) {
                flagstones(im, v, {kIron, kSteel, kAsh, kBone}, kSlate, true);
            },
            [](const Img& im, int v) {  // trodden path
                dirt(im, v, {kUmber, kBark, kLeather}, kUmber, kTan);
                int T = im.w;
                if (v == 6)
                    for (int y = 0; y < T; ++y)
                        for (int x = 0; x < T; ++x)
                            if (pnoise(x, y, T, 2, v + 110) > 0.7f)
                                im.put(x, y, (y % 4 == 0) ? kBlue : kDeepBlue);
            },
        };
        d.overlay_kind[0] = 3;
        d.overlay_kind[1] = 2;
        d.overlay_kind[2] = 0;
        d.overlay_edge[0] = kUmber;
        d.overlay_edge[1] = kNight;
        d.overlay_edge[2] = kRotDark;
    }
    return d;
}

Img tile_at(Pixels& sheet, int T, int index) {
    return Img{&sheet, (index % kCols) * T, (index / kCols) * T, T, T};
}

// ---------------------------------------------------------------- overlays
void draw_overlays(Pixels& sheet, const ThemeDef& d) {
    int T = d.T;
    for (int k = 0; k < 3; ++k) {
        Pixels tex(T, T);
        Img t{&tex, 0, 0, T, T};
        d.ground[size_t(d.overlay_kind[k])](t, 0);
        for (int m = 0; m < 16; ++m) {
            Img im = tile_at(sheet, T, kOverlay + k * 16 + m);
            float nw = (m & 1) ? 1.f : 0.f, ne = (m & 2) ? 1.f : 0.f, sw = (m & 4) ? 1.f : 0.f,
                  se = (m & 8) ? 1.f : 0.f;
            auto inside = [&](int x, int y) {
                if (m == 15) return true;
                if (m == 0) return false;
                x = std::clamp(x, 0, T - 1);
                y = std::clamp(y, 0, T - 1);
                float u = (x + 0.5f) / T, w = (y + 0.5f) / T;
                float val = (nw * (1 - u) + ne * u) * (1 - w) + (sw * (1 - u) + se * u) * w;
                val += 0.45f * (pnoise(x, y, T, 4, 200 + k) - 0.5f);
                return val > 0.5f;
            };
            for (int y = 0; y < T; ++y)
                for (int x = 0; x < T; ++x) {
                    if (!inside(x, y)) continue;
                    bool edge = false;
                    if (m != 15)
                        edge = (!inside(x - 1, y) && x > 0) || (!inside(x + 1, y) && x < T - 1) ||
                               (!inside(x, y - 1) && y > 0) || (!inside(x, y + 1) && y < T - 1);
                    im.put(x, y, edge ? d.overlay_edge[k] : tex.at(x, y));
                }
        }
    }
}

// ---------------------------------------------------------------- walls
struct WallStyle {
    Ramp cap, face;
    uint32_t mortar;
    int kind;  // 0 masonry, 1 hedge, 2 water, 3 sandbags, 4 metal fence
};

bool wbit(int m, int b) {
    return (m & b) != 0;
}

void draw_masonry(const Img& im, int m, const WallStyle& s, int T, int seed) {
    bool n = wbit(m, 1), e = wbit(m, 2), so = wbit(m, 4), w = wbit(m, 8);
    int face_h = so ? 0 : (T * 9) / 16;
    int cap_h = T - face_h;
    // cap: the top of the wall
    for (int y = 0; y < cap_h; ++y)
        for (int x = 0; x < T; ++x) {
            float nn = rnd(x + seed, y, m & 15);
            uint32_t c = nn < 0.06f ? s.cap.light : (nn > 0.95f ? s.cap.dark : s.cap.mid);
            im.put(x, y, c);
        }
    // face: courses of stone with mortar, darker at the foot
    int ch = std::max(3, T / 5);
    for (int y = cap_h; y < T; ++y) {
        int fy = y - cap_h, course = fy / ch;
        for (int x = 0; x < T; ++x) {
            int bw = T / 2, off = (course % 2) ? bw / 2 : 0;
            bool joint = (fy % ch == 0) || ((x + off) % bw == 0);
            uint32_t c = joint ? s.mortar : s.face.mid;
            if (!joint && (fy % ch == 1)) c = s.face.light;
            if (!joint && rnd(x, y, seed + 7) < 0.07f) c = s.face.dark;
            if (y >= T - std::max(2, T / 8)) c = (y == T - 1) ? kInk : s.face.dark;
            im.put(x, y, c);
        }
    }
    // capstones: a seam where the top runs on into the next tile, lit on its far side
    if (n)
        for (int x = 0; x < T; ++x) {
            im.put(x, 0, s.cap.dark);
            im.put(x, 1, s.cap.light);
        }
    if (w)
        for (int y = 0; y < cap_h; ++y) {
            im.put(0, y, s.cap.dark);
            im.put(1, y, s.cap.light);
        }
    if (face_h > 0)
        for (int x = 0; x < T; ++x) {  // lip where the top meets the face
            im.put(x, cap_h - 1, s.cap.hi);
            im.put(x, cap_h, kInk);
        }
    // outlines where the wall ends
    int o = T >= 32 ? 2 : 1;
    if (!n) fill(im, 0, 0, T, o, kInk), fill(im, 0, o, T, 1, s.cap.hi);
    if (!w) fill(im, 0, 0, o, T, kInk);
    if (!e) fill(im, T - o, 0, o, T, kInk);
    if (!w && face_h == 0) fill(im, o, 0, 1, T, s.cap.light);
    if (!e && face_h == 0) fill(im, T - o - 1, 0, 1, T, s.cap.dark);
    // inner corners: a notch of outline where two arms meet around a gap
    if (n && e && !wbit(m, 16)) fill(im, T - o, 0, o, o, kInk);
    if (n && w && !wbit(m, 128)) fill(im, 0, 0, o, o, kInk);
    if (so && e && !wbit(m, 32)) fill(im, T - o, T - o, o, o, kInk);
    if (so && w && !wbit(m, 64)) fill(im, 0, T - o, o, o, kInk);
}

// Hedges: clumps of leaves on a lattice that wraps at the tile's edge, each lit from the
// top-left; ragged outline on open sides, a shaded face on the south side.
void draw_hedge(const Img& im, int m, const WallStyle& s, int T, int seed) {
    bool n = wbit(m, 1), e = wbit(m, 2), so = wbit(m, 4), w = wbit(m, 8);
    int face_h = so ? 0 : (T * 7) / 16;
    auto inside = [&](int x, int y) {
        float edge = 0.14f * T * (0.5f + pnoise(x + y, x - y, T, 4, seed));
        if (!n && y < edge) return false;
        if (!w && x < edge * 0.8f) return false;
        if (!e && x > T - 1 - edge * 0.8f) return false;
        if (!so && y > T - 1) return false;
        return x >= -1 && y >= -1 && x <= T && y <= T;
    };
    // leaf clumps painted one over another on a texture that wraps at the tile's edge
    Pixels tex(T, T, s.cap.dark);
    int clumps = T >= 32 ? 14 : 7;
    for (int k = 0; k < clumps; ++k) {
        float cx = rnd(k, 1, 140) * T, cy = rnd(k, 2, 140) * T;
        float rr = T * (0.14f + 0.1f * rnd(k, 3, 140));
        for (int y = int(cy - rr) - 1; y <= int(cy + rr) + 1; ++y)
            for (int x = int(cx - rr) - 1; x <= int(cx + rr) + 1; ++x) {
                float dx = (x + 0.5f - cx) / rr, dy = (y + 0.5f - cy) / rr;
                float d = dx * dx + dy * dy;
                if (d > 1.f) continue;
                uint32_t c = s.cap.mid;
                if (d > 0.75f && dx + dy > 0.2f)
                    c = s.cap.dark;
                else if (dx + dy < -0.9f)
                    c = s.cap.hi;
                else if (dx + dy < -0.2f)
                    c = s.cap.light;
                tex.at(((x % T) + T) % T, ((y % T) + T) % T) = c;
            }
    }
    auto shade_at = [&](int x, int y) { return tex.at(x, y); };
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            if (!inside(x, y)) continue;
            bool border = (!inside(x - 1, y) && (x > 0 || !w)) ||
                          (!inside(x + 1, y) && (x < T - 1 || !e)) ||
                          (!inside(x, y - 1) && (y > 0 || !n));
            uint32_t c;
            if (border)
                c = kInk;
            else if (y >= T - face_h) {
                float lv = pnoise(x, y * 0.5f, T, 8, seed + 3);
                c = lv > 0.55f ? s.face.mid : s.face.dark;
                if (y == T - face_h) c = s.cap.dark;
                if (y >= T - 2) c = y == T - 1 ? kInk : kNight;
            } else
                c = shade_at(x, y);
            im.put(x, y, c);
        }
}

void draw_water(const Img& im, int m, int T, int seed) {
    bool n = wbit(m, 1), e = wbit(m, 2), so = wbit(m, 4), w = wbit(m, 8);
    water(im, seed);
    int bank = std::max(2, T / 6);
    auto wob = [&](int a) { return int(pnoise(a, 0, T, 4, seed + 5) * bank); };
    for (int i = 0; i < T; ++i) {
        if (!n) {  // the bank's shadow on the water, then a ripple
            int b = bank + wob(i);
            for (int y = 0; y < b; ++y) im.put(i, y, y < b - 1 ? kUmber : kNight);
            im.put(i, b + 1, kBlue);
        }
        if (!so) {
            int b = 1 + wob(i + 7) / 2;
            for (int y = T - b; y < T; ++y) im.put(i, y, kBark);
            im.put(i, T - b - 1, kSky);
        }
        if (!w) {
            int b = 1 + wob(i + 3) / 2;
            for (int x = 0; x < b; ++x) im.put(x, i, kBark);
            im.put(b, i, kSky);
        }
        if (!e) {
            int b = 1 + wob(i + 11) / 2;
            for (int x = T - b; x < T; ++x) im.put(x, i, kBark);
            im.put(T - b - 1, i, kBlue);
        }
    }
    if (n && e && !wbit(m, 16)) fill(im, T - bank, 0, bank, bank, kUmber);
    if (n && w && !wbit(m, 128)) fill(im, 0, 0, bank, bank, kUmber);
    if (so && e && !wbit(m, 32)) fill(im, T - 2, T - 2, 2, 2, kBark);
    if (so && w && !wbit(m, 64)) fill(im, 0, T - 2, 2, 2, kBark);
    if (rnd(m, seed, 9) < 0.3f) {  // a glint
        int x = T / 4 + int(rnd(m, 1, 10) * T / 2), y = T / 3 + int(rnd(m, 2, 10) * T / 3);
        im.put(x, y, kIce);
        im.put(x + 1, y, kSky);
    }
}

void draw_sandbags(const Img& im, int m, const WallStyle& s, int T, int seed) {
    bool so = wbit(m, 4);
    // rows of sacks, each a shaded lozenge
    int bh = T / 3, bw = T / 2;
    for (int row = 0; row < 3; ++row) {
        int off = (row % 2) ? bw / 2 : 0;
        for (int k = -1; k < 3; ++k) {
            int x0 = k * bw + off, y0 = row * bh;
            auto inside = [&](int x, int y) {
                float cx = x0 + bw / 2.f, cy = y0 + bh / 2.f;
                float dx = (x + 0.5f - cx) / (bw / 2.f), dy = (y + 0.5f - cy) / (bh / 2.f + 0.5f);
                return dx * dx * dx * dx + dy * dy < 1.0f;
            };
            Ramp r = (row == 2 && !so) ? s.face : s.cap;
            Img sub = im;
            blob(sub, inside, r, kInk, seed + row * 5 + k);
        }
    }
    (void)seed;
}

void draw_fence(const Img& im, int m, const WallStyle& s, int T) {
    bool n = wbit(m, 1), e = wbit(m, 2), so = wbit(m, 4), w = wbit(m, 8);
    // chain-link: a diamond mesh on posts, see-through
    int c = T / 2;
    bool horiz = e || w || (!n && !so);
    bool vert = n || so;
    auto mesh = [&](int x, int y) { return ((x + y) % 4 == 0) || ((x - y + 64) % 4 == 0); };
    if (horiz) {
        int x0 = w ? 0 : c, x1 = e ? T : c + 1;
        for (int y = c - T / 4; y < c + T / 4; ++y)
            for (int x = x0; x < x1; ++x)
                if (mesh(x, y)) im.put(x, y, s.cap.light);
        fill(im, x0, c - T / 4, x1 - x0, 1, s.cap.hi);
        fill(im, x0, c + T / 4, x1 - x0, 1, s.face.dark);
        fill(im, x0, c + T / 4 + 1, x1 - x0, 2, with_alpha(kInk, 0x70));
    }
    if (vert) {
        int y0 = n ? 0 : c, y1 = so ? T : c + 1;
        for (int y = y0; y < y1; ++y)
            for (int x = c - 2; x <= c + 2; ++x)
                if (mesh(x, y)) im.put(x, y, s.cap.light);
        fill(im, c - 3, y0, 1, y1 - y0, s.cap.hi);
        fill(im, c + 3, y0, 1, y1 - y0, s.face.dark);
    }
    // post
    fill(im, c - 2, c - T / 4 - 2, 4, T / 2 + 4, kInk);
    fill(im, c - 1, c - T / 4 - 1, 2, T / 2 + 2, s.face.light);
}

void draw_walls(Pixels& sheet, const ThemeDef& d) {
    int T = d.T;
    std::vector<WallStyle> styles;
    if (d.theme == Theme::Village) {
        styles = {{{kIron, kSteel, kAsh, kBone}, {kSlate, kIron, kSteel, kAsh}, kNight, 0},
                  {{kOliveDark, kOlive, kOliveLight, kKhaki},
                   {kRotDark, kOliveDark, kOlive, kOlive},
                   kNight,
                   1},
                  {{}, {}, 0, 2}};
    } else if (d.theme == Theme::Bunker) {
        styles = {{{kIron, kSteel, kAsh, kBone}, {kSlate, kIron, kIron, kSteel}, kNight, 0},
                  {{kLeather, kTan, kSand, kSand}, {kBark, kLeather, kTan, kTan}, kUmber, 3},
                  {{kIron, kSteel, kAsh, kBone}, {kSlate, kIron, kSteel, kAsh}, kNight, 4}};
    } else {
        styles = {{{kIron, kSteel, kAsh, kBone}, {kSlate, kIron, kSteel, kAsh}, kNight, 0},
                  {{kRotDark, kOliveDark, kOlive, kOliveLight},
                   {kNight, kRotDark, kOliveDark, kOliveDark},
                   kInk,
                   1},
                  {{}, {}, 0, 2}};
    }
    for (int t = 0; t < 3; ++t)
        for (int m = 0; m < 256; ++m) {
            Img im = tile_at(sheet, T, kWall + t * 256 + m);
            const WallStyle& s = styles[size_t(t)];
            switch (s.kind) {
                case 0:
                    draw_masonry(im, m, s, T, t * 31);
                    if (d.theme == Theme::Forest) {  // moss creeping over the ruin
                        for (int y = 0; y < T; ++y)
                            for (int x = 0; x < T; ++x)
                                if (pnoise(x, y, T, 4, 300 + (m & 15)) > 0.7f &&
                                    im.get(x, y) != kInk)
                                    im.put(x, y, (x + y) % 3 ? kOliveDark : kOlive);
                    }
                    break;
                case 1:
                    draw_hedge(im, m, s, T, t * 17 + (m & 15));
                    break;
                case 2:
                    draw_water(im, m, T, 400);
                    break;
                case 3:
                    draw_sandbags(im, m, s, T, m & 15);
                    break;
                case 4:
                    draw_fence(im, m, s, T);
                    break;
            }
        }
}

// ---------------------------------------------------------------- shadows
void draw_shadows(Pixels& sheet, const ThemeDef& d) {
    int T = d.T;
    uint32_t sh = with_alpha(kInk, 0x78);
    for (int b = 0; b < 8; ++b) {
        Img im = tile_at(sheet, T, kShadow + b);
        int top = (b & 1) ? T * 5 / 16 : 0;
        int left = (b & 2) ? T * 3 / 16 : 0;
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                bool in = y < top || x < left;
                // the corner piece below a wall's south-east end: a slanted shadow
                if ((b & 4) && !(b & 1) && !(b & 2))
                    in = (y < T * 5 / 16) && (x < T * 3 / 16 + (T * 5 / 16 - y));
                if (in) im.put(x, y, sh);
            }
    }
}

// ---------------------------------------------------------------- props, decals, stamps
// Elliptic shape helper in local pixels.
std::function<bool(int, int)> ellipse(float cx, float cy, float rx, float ry) {
    return [=](int x, int y) {
        float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
        return dx * dx + dy * dy <= 1.0f;
    };
}
std::function<bool(int, int)> rect_shape(int x0, int y0, int w, int h) {
    return [=](int x, int y) { return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h; };
}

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
        float a = rnd(i, seed, 1) * 6.283f, r = (0.15f + 0.2f * rnd(i, seed, 2));
        c.push_back({W * (0.5f + r * std::cos(a)), H * (0.5f + r * std::sin(a)),
                     std::min(W, H) * (0.2f + 0.08f * rnd(i, seed, 3))});
    }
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
            auto& k = c[size_t(top)];
            float dx = (x + 0.5f - k[0]) / k[2], dy = (y + 0.5f - k[1]) / k[2];
            float light = -(dx + dy) * 0.5f + 0.15f * (rnd(x, y, seed + 9) - 0.5f);
            float rim = dx * dx + dy * dy;
            uint32_t col;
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

void weapon_crate(const Img& im, int T) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.85f, W * 0.5f, H * 0.25f);
    Ramp wood{kBark, kLeather, kTan, kSand};
    auto box = rect_shape(1, 1, W - 2, H - 3);
    blob(im, box, wood);
    int o = T >= 32 ? 2 : 1;
    // lid planks and metal bands
    for (int x = 2; x < W - 2; ++x) {
        im.put(x, H / 2 - 1, kBark);
        if (o > 1) im.put(x, H / 2, kUmber);
    }
    for (int bx : {W / 6, W - W / 6 - o})
        for (int y = 2; y < H - 3; ++y)
            for (int k = 0; k < o; ++k) im.put(bx + k, y, y < 4 ? kAsh : kIron);
    // a stencilled rifle silhouette and a green tag so crates read at a glance
    int gy = H / 2 - o, gx0 = W / 4 + o, gx1 = W - W / 4 - o;
    for (int x = gx0; x < gx1; ++x)
        for (int k = 0; k < o; ++k) im.put(x, gy + k, kInk);
    for (int k = 0; k < 2 * o; ++k)
        for (int j = 0; j < o; ++j) im.put(gx0 + W / 10 + j, gy + o + k, kInk);
    fill(im, W - W / 6 - 3 * o, 2 * o, 2 * o, o + 1, kGlow);
    fill(im, W - W / 6 - 3 * o, 2 * o, 2 * o, 1, kGlowLight);
}

// Stamp slots 0-15 (see tools/tile_layout.json): 0 weapon crate, 1-2 canopies, 3-4 big props,
// 5 overhead piece, 6-7 props, 8 ground decoration, 9-10 canopy shadows, 11-12 second canopies,
// 13 ground marking, 14 long prop, 15 overhead platform; the same positions for every theme.
Img stamp_img(Pixels& sheet, int T, int slot) {
    const Stamp_slot& s = kLayout.stamps[size_t(slot)];
    return Img{&sheet, s.col * T, (kStampRow + s.row) * T, s.w * T, s.h * T};
}

void car_wreck(const Img& im, bool truck) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.6f, W * 0.48f, H * 0.42f);
    Ramp body = truck ? Ramp{kOliveDark, kOlive, kOliveLight, kKhaki}
                      : Ramp{kBlood, kRust, kOrange, kAmber};
    blob(im, rect_shape(W / 16, H / 6, W - W / 8, H - H / 3), body);
    // cabin / cargo split, windows, wheels
    Ramp glass{kDeepBlue, kBlue, kSky, kIce};
    if (truck) {
        blob(im, rect_shape(W * 3 / 4, H / 4, W / 6, H / 2), glass);
        blob(im, rect_shape(W / 10, H / 4, W * 3 / 5, H / 2),
             {kOliveDark, kOliveDark, kOlive, kOlive});
        for (int x = W / 10 + 2; x < W / 10 + W * 3 / 5 - 2; x += 4)
            for (int y = H / 4 + 2; y < H * 3 / 4 - 2; ++y) im.put(x, y, kRotDark);
    } else {
        blob(im, rect_shape(W / 3, H / 4, W / 3, H / 2), {kNight, kSlate, kIron, kSteel});
        for (int y = H / 4 + 2; y < H * 3 / 4 - 2; ++y)
            for (int x = W / 3 + 2; x < W * 2 / 3 - 2; ++x)
                if (rnd(x, y, 501) < 0.3f) im.put(x, y, kUmber);
        for (int y = H / 6 + 1; y < H * 5 / 6; ++y)  // rust streaks
            for (int x = W / 16 + 1; x < W - W / 16; ++x)
                if (pnoise(x, y, W, 6, 502) > 0.7f && (im.get(x, y) & 0xff) && im.get(x, y) != kInk)
                    im.put(x, y, kUmber);
    }
    Ramp tyre{kInk, kNight, kSlate, kIron};
    for (float fx : {0.22f, 0.78f})
        for (float fy : {0.12f, 0.88f})
            blob(im, ellipse(W * fx, H * fy, W * 0.08f, H * 0.1f), tyre, kInk);
}

void well(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.58f, W * 0.45f, H * 0.42f);
    blob(im, ellipse(W * 0.5f, H * 0.5f, W * 0.42f, H * 0.4f), {kSlate, kIron, kSteel, kAsh});
    blob(im, ellipse(W * 0.5f, H * 0.5f, W * 0.28f, H * 0.26f), {kDeepBlue, kNight, kBlue, kSky});
    // the winch beam
    fill(im, W / 8, H / 2 - 1, W * 3 / 4, 3, kInk);
    fill(im, W / 8 + 1, H / 2, W * 3 / 4 - 2, 1, kTan);
}

void generator(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.6f, W * 0.48f, H * 0.42f);
    blob(im, rect_shape(W / 10, H / 8, W * 8 / 10, H * 3 / 4),
         {kOliveDark, kOlive, kOliveLight, kKhaki});
    for (int y = H / 4; y < H * 3 / 4; y += 3) fill(im, W / 5, y, W * 3 / 5, 1, kOliveDark);
    fill(im, W * 7 / 10, H / 5, W / 10, H / 10, kAmber);
    fill(im, W * 7 / 10, H / 5, W / 10, 1, kGold);
    // hazard stripes along the base
    for (int x = W / 10; x < W * 9 / 10; ++x)
        for (int y = H * 3 / 4; y < H * 7 / 8; ++y) im.put(x, y, ((x + y) / 3) % 2 ? kGold : kInk);
}

void fountain(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.58f, W * 0.47f, H * 0.44f);
    blob(im, ellipse(W * 0.5f, H * 0.5f, W * 0.46f, H * 0.44f), {kSlate, kIron, kSteel, kAsh});
    blob(im, ellipse(W * 0.5f, H * 0.5f, W * 0.36f, H * 0.34f), {kDeepBlue, kNight, kBlue, kSky},
         kNight);
    for (int y = 0; y < H; ++y)  // algae
        for (int x = 0; x < W; ++x)
            if (im.get(x, y) == kNight && rnd(x, y, 601) < 0.25f) im.put(x, y, kRotDark);
    blob(im, ellipse(W * 0.5f, H * 0.45f, W * 0.12f, H * 0.14f), {kSlate, kIron, kSteel, kAsh});
    blob(im, ellipse(W * 0.47f, H * 0.40f, W * 0.05f, H * 0.05f),
         {kOliveDark, kOlive, kOliveLight, kKhaki});
}

void statue(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.6f, W * 0.48f, H * 0.4f);
    Ramp st{kSlate, kIron, kSteel, kAsh};
    // a toppled statue: body, head and an outstretched arm
    blob(im, ellipse(W * 0.42f, H * 0.5f, W * 0.3f, H * 0.26f), st);
    blob(im, ellipse(W * 0.8f, H * 0.45f, W * 0.13f, H * 0.22f), st);
    blob(im, rect_shape(W / 10, H / 6, W / 4, H / 7), st);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (pnoise(x, y, W, 6, 610) > 0.68f && im.get(x, y) != kInk && (im.get(x, y) & 0xff))
                im.put(x, y, kOliveDark);
    im.put(int(W * 0.78f), int(H * 0.4f), kInk);
    im.put(int(W * 0.84f), int(H * 0.4f), kInk);
}

void awning(const Img& im, bool net) {
    int W = im.w, H = im.h;
    if (net) {  // camouflage netting, see-through
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                bool mesh = ((x + y) % 3 == 0) || ((x - y + 300) % 3 == 0);
                float n = pnoise(x, y, W, 8, 620);
                bool edge = x < 2 || y < 2 || x >= W - 2 || y >= H - 2;
                if (n > 0.45f || edge) {
                    if (edge && ((x + y) % 2)) continue;
                    im.put(x, y, n > 0.7f ? kOliveLight : (n > 0.55f ? kOlive : kOliveDark));
                } else if (mesh)
                    im.put(x, y, with_alpha(kOliveDark, 0xc0));
            }
        return;
    }
    // striped fabric with a scalloped front edge
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int scal = (H - 4) + int(2 * std::sin(x * 0.8f));
            if (y > scal) continue;
            bool stripe = (x / std::max(3, W / 8)) % 2;
            uint32_t c = stripe ? kRed : kBone;
            if (y < 2)
                c = kInk;
            else if (y > scal - 2)
                c = stripe ? kBlood : kAsh;
            else if (y < 4)
                c = stripe ? kScarlet : kWhite;
            if (x == 0 || x == W - 1) c = kInk;
            im.put(x, y, c);
        }
}

void arch(const Img& im) {
    int W = im.w, H = im.h;
    // a ruined lintel with ivy, sprites pass under it
    Ramp st{kSlate, kIron, kSteel, kAsh};
    blob(im, rect_shape(0, H / 4, W, H / 3), st);
    for (int x = W / 6; x < W; x += W / 4) fill(im, x, H / 4 + 1, 1, H / 3 - 2, kNight);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (pnoise(x, y, W, 8, 630) > 0.62f && y > H / 6 &&
                y < H * 3 / 4 + int(4 * rnd(x, 0, 631)))
                im.put(x, y, (x + y) % 3 ? kOliveDark : kOlive);
}

void woodpile(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.62f, W * 0.48f, H * 0.4f);
    Ramp wood{kBark, kLeather, kTan, kSand};
    int r = std::max(2, W / 10);
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 4 - (row == 0); ++k) {
            float cx = W * 0.2f + k * 2.2f * r + (row == 0 ? r : 0),
                  cy = H * 0.75f - row * 1.7f * r;
            blob(im, ellipse(cx, cy, r, r), wood);
            im.put(int(cx), int(cy), kBark);
        }
}

void fuel_tanks(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.6f, W * 0.48f, H * 0.42f);
    for (int k = 0; k < 2; ++k) {
        float cx = W * (0.28f + 0.44f * k);
        blob(im, ellipse(cx, H * 0.5f, W * 0.22f, H * 0.4f), {kBlood, kRed, kScarlet, kPink});
        blob(im, ellipse(cx, H * 0.5f, W * 0.08f, H * 0.1f), {kSlate, kIron, kSteel, kAsh});
    }
}

void pillar_base(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.6f, W * 0.46f, H * 0.42f);
    blob(im, rect_shape(W / 10, H / 10, W * 8 / 10, H * 8 / 10), {kSlate, kIron, kSteel, kAsh});
    blob(im, ellipse(W * 0.5f, H * 0.48f, W * 0.3f, H * 0.3f), {kIron, kSteel, kAsh, kBone});
    for (int a = 0; a < 12; ++a) {  // fluting
        float an = a * 0.5236f;
        int x = int(W * 0.5f + std::cos(an) * W * 0.22f),
            y = int(H * 0.48f + std::sin(an) * H * 0.22f);
        im.put(x, y, kSlate);
    }
}

void cart(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.62f, W * 0.48f, H * 0.4f);
    blob(im, rect_shape(W / 12, H / 5, W * 5 / 6, H * 3 / 5), {kBark, kLeather, kTan, kSand});
    for (int x = W / 12 + 3; x < W * 11 / 12 - 2; x += 4)
        fill(im, x, H / 5 + 2, 1, H * 3 / 5 - 4, kBark);
    // hay heaped in the cart
    blob(im, ellipse(W * 0.48f, H * 0.48f, W * 0.3f, H * 0.24f), {kRust, kAmber, kGold, kCream});
    Ramp tyre{kUmber, kBark, kLeather, kTan};
    blob(im, ellipse(W * 0.3f, H * 0.88f, W * 0.1f, H * 0.1f), tyre);
    blob(im, ellipse(W * 0.7f, H * 0.88f, W * 0.1f, H * 0.1f), tyre);
}

void crate_stack(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.62f, W * 0.48f, H * 0.42f);
    Ramp a{kOliveDark, kOlive, kOliveLight, kKhaki};
    blob(im, rect_shape(1, H / 8, W / 2 - 1, H * 3 / 4), a);
    blob(im, rect_shape(W / 2, H / 4, W / 2 - 2, H * 5 / 8), a);
    for (int x = 4; x < W / 2 - 3; ++x) im.put(x, H / 2, kOliveDark);
    fill(im, W / 2 + 4, H / 2, W / 4, 2, kGold);
}

void sarcophagus(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.62f, W * 0.48f, H * 0.42f);
    blob(im, rect_shape(W / 16, H / 8, W * 7 / 8, H * 3 / 4), {kSlate, kIron, kSteel, kAsh});
    blob(im, rect_shape(W / 8, H / 4, W * 3 / 4, H / 2), {kIron, kSteel, kAsh, kBone});
    // carved cross and a crack
    fill(im, W / 2 - 1, H / 4 + 2, 2, H / 2 - 4, kSlate);
    fill(im, W / 2 - W / 10, H / 2 - 2, W / 5, 2, kSlate);
    for (int x = W / 8; x < W / 2; ++x)
        im.put(x, H / 4 + (x % 5 < 2 ? 1 : 2) + (x - W / 8) / 6, kNight);
}

void plaza_mosaic(const Img& im, Theme th) {
    int W = im.w, H = im.h;
    if (th == Theme::Bunker) {  // painted helipad / landing mark
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float dx = x + 0.5f - W / 2.f, dy = y + 0.5f - H / 2.f,
                      r = std::sqrt(dx * dx + dy * dy);
                if (std::fabs(r - W * 0.42f) < 1.2f) im.put(x, y, kGold);
                bool H_letter = (std::fabs(dx) > W * 0.12f && std::fabs(dx) < W * 0.2f &&
                                 std::fabs(dy) < H * 0.22f) ||
                                (std::fabs(dx) <= W * 0.12f && std::fabs(dy) < H * 0.04f);
                if (H_letter) im.put(x, y, rnd(x, y, 640) < 0.85f ? kBone : kAsh);
            }
        return;
    }
    // a worn compass rose in the stone
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float dx = x + 0.5f - W / 2.f, dy = y + 0.5f - H / 2.f,
                  r = std::sqrt(dx * dx + dy * dy);
            float a = std::atan2(dy, dx);
            float star = W * (0.2f + 0.25f * std::pow(std::fabs(std::cos(2 * a)), 6.f));
            if (r < star && rnd(x, y, 650) < 0.85f)
                im.put(x, y, r < W * 0.1f ? kAmber : kBone);
            else if (std::fabs(r - W * 0.46f) < 1.0f)
                im.put(x, y, kNight);
        }
}

void container(const Img& im, Theme th) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.52f, H * 0.62f, W * 0.5f, H * 0.42f);
    if (th == Theme::Bunker) {  // a ribbed shipping container, doors at the east end
        Ramp body{kBlood, kRust, kOrange, kAmber};
        blob(im, rect_shape(1, 1, W - 2, H - 3), body);
        for (int x = 3; x < W - 3; x += 3)
            for (int y = 2; y < H - 4; ++y) im.put(x, y, body.dark);
        fill(im, W - W / 10, 2, 1, H - 6, kInk);
        fill(im, W - W / 14, H / 3, 2, 2, kAsh);
        for (int y = 0; y < H; ++y)  // stencil band
            for (int x = W / 3; x < W / 3 + W / 6; ++x)
                if (y == H / 2 - 2 && x % 2) im.put(x, y, kBone);
        return;
    }
    // logs: a pile of trunks lying east-west, end grain at the west
    Ramp bark = th == Theme::Forest ? Ramp{kUmber, kBark, kLeather, kTan}
                                    : Ramp{kBark, kLeather, kTan, kSand};
    int rows = th == Theme::Forest ? 1 : 3;
    for (int r = 0; r < rows; ++r) {
        float cy = H * (rows == 1 ? 0.5f : 0.25f + 0.25f * r), ry = H * (rows == 1 ? 0.36f : 0.16f);
        blob(
            im,
            [&](int x, int y) {
                return x >= int(ry) && x < W - 2 && std::fabs(y + 0.5f - cy) < ry;
            },
            bark);
        blob(im, ellipse(ry + 1, cy, ry, ry), {kLeather, kTan, kSand, kSand}, kBark);
        im.put(int(ry) + 1, int(cy), kBark);
        for (int x = int(ry) + 3; x < W - 4; x += 5) im.put(x, int(cy) - 1, bark.dark);
    }
    if (th == Theme::Forest)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (pnoise(x, y, W, 8, 660) > 0.62f && im.get(x, y) != kInk &&
                    (im.get(x, y) & 0xff) && im.get(x, y) != with_alpha(kInk, 0x60))
                    im.put(x, y, (x + y) % 3 ? kOliveDark : kOlive);
}

void platform(const Img& im, Theme th) {
    int W = im.w, H = im.h;
    if (th == Theme::Bunker) {  // a watchtower's roof seen from above
        Ramp roof{kOliveDark, kOlive, kOliveLight, kKhaki};
        blob(im, rect_shape(1, 1, W - 2, H - 2), roof);
        for (int k = 2; k < W / 2; k += 3)
            for (int x = k; x < W - k; ++x) {
                im.put(x, k, roof.light);
                im.put(x, H - 1 - k, roof.dark);
            }
        fill(im, W / 2 - 1, H / 2 - 1, 3, 3, kOliveDark);
        return;
    }
    if (th == Theme::Village) {  // a pergola: beams with vines
        Ramp wood{kBark, kLeather, kTan, kSand};
        for (int k = 0; k < 4; ++k)
            blob(im, rect_shape(0, k * H / 4 + 2, W, std::max(3, H / 14)), wood);
        blob(im, rect_shape(2, 0, std::max(3, W / 14), H), wood);
        blob(im, rect_shape(W - 2 - std::max(3, W / 14), 0, std::max(3, W / 14), H), wood);
    }
    for (int y = 0; y < H; ++y)  // leaves over the top
        for (int x = 0; x < W; ++x) {
            float n = pnoise(x, y, W, 6, 670);
            if (n > (th == Theme::Forest ? 0.42f : 0.58f)) {
                uint32_t c = n > 0.75f ? kOliveLight : (n > 0.6f ? kOlive : kOliveDark);
                if (th == Theme::Forest && n > 0.8f && rnd(x, y, 671) < 0.1f) c = kLilac;
                im.put(x, y, c);
            }
        }
}

void big_mark(const Img& im, Theme th) {
    int W = im.w, H = im.h;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float dx = x + 0.5f - W / 2.f, dy = y + 0.5f - H / 2.f,
                  r = std::sqrt(dx * dx + dy * dy);
            float a = std::atan2(dy, dx);
            bool worn = rnd(x, y, 680) < 0.15f;
            if (worn) continue;
            if (th == Theme::Bunker) {
                if (std::fabs(r - W * 0.44f) < 1.5f) im.put(x, y, kGold);
                bool h = (std::fabs(dx) > W * 0.1f && std::fabs(dx) < W * 0.17f &&
                          std::fabs(dy) < H * 0.22f) ||
                         (std::fabs(dx) <= W * 0.1f && std::fabs(dy) < H * 0.035f);
                if (h) im.put(x, y, kBone);
            } else if (th == Theme::Village) {
                float star = W * (0.16f + 0.28f * std::pow(std::fabs(std::cos(2 * a)), 8.f)) +
                             W * 0.1f * std::pow(std::fabs(std::cos(2 * a + 0.785f)), 8.f);
                // each point of the rose lit on one side, shaded on the other
                bool lit_half = std::fmod(a + 6.2832f, 1.5708f) < 0.7854f;
                if (r < star)
                    im.put(x, y, r < W * 0.07f ? kAmber : (lit_half ? kBone : kAsh));
                else if (std::fabs(r - W * 0.46f) < 1.0f || std::fabs(r - W * 0.42f) < 0.6f)
                    im.put(x, y, kSlate);
            } else {  // a ritual circle cut in the stone, glowing faintly
                if (std::fabs(r - W * 0.44f) < 1.0f || std::fabs(r - W * 0.36f) < 0.8f)
                    im.put(x, y, kPurple);
                for (int k = 0; k < 6; ++k) {
                    float ang = k * 1.0472f;
                    float px = std::cos(ang) * W * 0.4f, py = std::sin(ang) * H * 0.4f;
                    if ((dx - px) * (dx - px) + (dy - py) * (dy - py) < W * W * 0.0012f)
                        im.put(x, y, kViolet);
                }
                if (r < W * 0.08f) im.put(x, y, r < W * 0.04f ? kLilac : kPurple);
            }
        }
}

// 1x1 props (blocking) and decals, drawn per theme.
void draw_props(Pixels& sheet, const ThemeDef& d) {
    int T = d.T;
    Theme th = d.theme;
    auto P = [&](int i) { return tile_at(sheet, T, kProp + i); };
    auto D = [&](int i) { return tile_at(sheet, T, kDecal + i); };
    auto O = [&](int i) { return tile_at(sheet, T, kOver + i); };
    float t = float(T);
    Ramp bark{kUmber, kBark, kLeather, kTan};
    Ramp stone{kSlate, kIron, kSteel, kAsh};
    Ramp wood{kBark, kLeather, kTan, kSand};
    Ramp metal{kSlate, kIron, kSteel, kAsh};
    Ramp leafy = th == Theme::Forest ? Ramp{kRotDark, kOliveDark, kOlive, kOliveLight}
                                     : Ramp{kOliveDark, kOlive, kOliveLight, kKhaki};
    // 0 trunk, 1-2 big trunk halves
    soft_shadow(P(0), t * 0.55f, t * 0.75f, t * 0.42f, t * 0.2f);
    blob(P(0), ellipse(t * 0.5f, t * 0.55f, t * 0.26f, t * 0.3f), bark);
    for (int k = 1; k <= 2; ++k) {
        Img im = P(k);
        float cx = k == 1 ? t : 0.f;
        soft_shadow(im, cx + t * 0.05f, t * 0.75f, t * 0.8f, t * 0.22f);
        blob(im, ellipse(cx, t * 0.55f, t * 0.5f, t * 0.36f), bark);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (im.get(x, y) == bark.mid && (x + 2 * y) % 5 == 0) im.put(x, y, bark.dark);
    }
    // 3 barrel
    soft_shadow(P(3), t * 0.58f, t * 0.7f, t * 0.42f, t * 0.25f);
    Ramp barrel = th == Theme::Village ? wood : Ramp{kRust, kOrange, kAmber, kGold};
    if (th == Theme::Forest) barrel = stone;  // an urn
    blob(P(3), ellipse(t * 0.5f, t * 0.5f, t * 0.38f, t * 0.38f), barrel);
    blob(P(3), ellipse(t * 0.5f, t * 0.5f, t * 0.2f, t * 0.2f),
         {barrel.dark, barrel.dark, barrel.mid, barrel.light});
    // 4 crate
    soft_shadow(P(4), t * 0.6f, t * 0.7f, t * 0.45f, t * 0.3f);
    blob(P(4), rect_shape(1, 1, T - 3, T - 3),
         th == Theme::Bunker ? Ramp{kOliveDark, kOlive, kOliveLight, kKhaki} : wood);
    for (int i = 2; i < T - 3; ++i) {
        P(4).put(i, i, kBark);
        P(4).put(T - 2 - i, i, kBark);
    }
    // 5 rubble
    for (int k = 0; k < 5; ++k)
        blob(P(5),
             ellipse(t * (0.25f + 0.5f * rnd(k, 1, 700)), t * (0.3f + 0.45f * rnd(k, 2, 700)),
                     t * (0.14f + 0.08f * rnd(k, 3, 700)), t * (0.12f + 0.06f * rnd(k, 4, 700))),
             stone, kInk, k);
    // 6 bush
    soft_shadow(P(6), t * 0.55f, t * 0.72f, t * 0.45f, t * 0.25f);
    canopy(P(6), 710, leafy, 4);
    // 7 tombstone (village), sandbag pile (bunker), rock (forest)
    if (th == Theme::Village) {
        soft_shadow(P(7), t * 0.58f, t * 0.8f, t * 0.38f, t * 0.16f);
        auto tomb = [&](int x, int y) {
            float dx = x + 0.5f - t / 2;
            float top = t * 0.25f;
            if (y < top) return dx * dx + (y - top) * (y - top) < t * t * 0.09f;
            return std::fabs(dx) < t * 0.3f && y < t * 0.82f;
        };
        blob(P(7), tomb, stone);
        fill(P(7), T / 2 - 1, T / 4, 2, T / 3, kSlate);
        fill(P(7), T / 2 - T / 8, T / 3, T / 4, 1, kSlate);
    } else {
        soft_shadow(P(7), t * 0.58f, t * 0.66f, t * 0.45f, t * 0.3f);
        blob(P(7), ellipse(t * 0.5f, t * 0.52f, t * 0.42f, t * 0.36f), stone);
        if (th == Theme::Forest)
            for (int y = 0; y < T / 2; ++y)
                for (int x = 0; x < T; ++x)
                    if (P(7).get(x, y) == stone.mid && rnd(x, y, 720) < 0.5f)
                        P(7).put(x, y, kOliveDark);
    }
    // 8 lamp post / pylon / lantern
    soft_shadow(P(8), t * 0.6f, t * 0.75f, t * 0.3f, t * 0.15f);
    blob(P(8), ellipse(t * 0.5f, t * 0.62f, t * 0.18f, t * 0.18f), metal);
    blob(P(8), ellipse(t * 0.5f, t * 0.4f, t * 0.1f, t * 0.22f), metal);
    P(8).put(T / 2, T / 4, kGold);
    // 9 stump
    soft_shadow(P(9), t * 0.56f, t * 0.7f, t * 0.42f, t * 0.24f);
    blob(P(9), ellipse(t * 0.5f, t * 0.5f, t * 0.34f, t * 0.3f), bark);
    blob(P(9), ellipse(t * 0.5f, t * 0.46f, t * 0.22f, t * 0.18f), {kLeather, kTan, kSand, kSand},
         kBark);
    // 10 broken wall chunk / barrier / broken column
    blob(P(10), rect_shape(1, T / 4, T - 2, T / 2 + 1), stone);
    if (th == Theme::Bunker)
        for (int x = 2; x < T - 2; ++x)
            for (int y = T / 4 + 2; y < T * 3 / 4 - 1; ++y)
                P(10).put(x, y, ((x + y) / 4) % 2 ? kGold : kInk);
    // 11 fence post / ammo box / mushroom ring
    if (th == Theme::Forest) {
        for (int k = 0; k < 4; ++k)
            blob(P(11),
                 ellipse(t * (0.25f + 0.5f * rnd(k, 5, 730)), t * (0.3f + 0.4f * rnd(k, 6, 730)),
                         t * 0.1f, t * 0.08f),
                 {kBlood, kRed, kScarlet, kPink}, kInk, k);
    } else {
        soft_shadow(P(11), t * 0.58f, t * 0.7f, t * 0.42f, t * 0.22f);
        blob(P(11), rect_shape(T / 6, T / 4, T * 2 / 3, T / 2),
             {kOliveDark, kOlive, kOliveLight, kKhaki});
        fill(P(11), T / 3, T / 2 - 1, T / 3, 2, kGold);
    }

    {  // 12 railing (east-west), 13 its end post, 14 railing (north-south)
        Ramp rail = th == Theme::Bunker ? metal : (th == Theme::Forest ? stone : wood);
        int rh = std::max(3, T / 4);
        Img v = P(14);
        fill(v, T / 2 + rh / 2, 0, std::max(1, T / 8), T, with_alpha(kInk, 0x60));
        blob(v, rect_shape(T / 2 - rh / 2, -1, rh, T + 2), rail);
        blob(v, rect_shape(T / 2 - rh, T / 2 - rh / 2, 2 * rh, rh), rail);
        for (int k = 0; k < 2; ++k) {
            Img im = P(12 + k);
            fill(im, 0, T / 2 + rh / 2 + 1, T, std::max(1, T / 8), with_alpha(kInk, 0x60));
            if (k == 0) {
                blob(im, rect_shape(-1, T / 2 - rh / 2, T + 2, rh), rail);
                blob(im, rect_shape(T / 2 - rh / 2, T / 2 - rh, rh, 2 * rh), rail);
            } else {
                blob(im, rect_shape(T / 4, T / 4, T / 2, T / 2 + 1), rail);
                fill(im, T / 4 + 1, T / 4 + 1, T / 2 - 2, 1, rail.hi);
            }
        }
    }

    {  // 15 tank trap / hay bale / fern
        Img im = P(15);
        if (th == Theme::Bunker) {
            soft_shadow(im, t * 0.6f, t * 0.7f, t * 0.4f, t * 0.2f);
            for (int k = 0; k < 3; ++k) {
                float a = k * 1.047f;
                float dx = std::cos(a) * t * 0.38f, dy = std::sin(a) * t * 0.38f;
                auto bar = [&, dx, dy](int x, int y) {
                    float px = x + 0.5f - t * 0.5f, py = y + 0.5f - t * 0.5f;
                    float len2 = dx * dx + dy * dy;
                    float u = (px * dx + py * dy) / len2;
                    if (u < -1 || u > 1) return false;
                    float qx = px - u * dx, qy = py - u * dy;
                    return qx * qx + qy * qy < t * t * 0.006f;
                };
                blob(im, bar, metal);
            }
        } else if (th == Theme::Village) {
            soft_shadow(im, t * 0.58f, t * 0.72f, t * 0.44f, t * 0.24f);
            blob(im, ellipse(t * 0.5f, t * 0.5f, t * 0.42f, t * 0.36f),
                 {kRust, kAmber, kGold, kCream});
            for (int y = 3; y < T - 3; y += 3) fill(im, T / 4, y, T / 2, 1, kAmber);
        } else {
            for (int k = 0; k < 7; ++k) {
                float a = k * 0.9f;
                for (int j = 2; j < T / 2; ++j) {
                    int x = int(t * 0.5f + std::cos(a) * j),
                        y = int(t * 0.55f + std::sin(a) * j * 0.8f);
                    im.put(x, y, j % 3 ? kOlive : kOliveLight);
                    im.put(x + 1, y, kOliveDark);
                }
            }
        }
    }

    // decals (not blocking)
    for (int i = 0; i < 4; ++i) {  // 0-3 tufts / cracks
        Img im = D(i);
        if (th == Theme::Bunker) {
            int x = int(rnd(i, 1, 740) * T), y = 0;
            for (; y < T; ++y) {
                if (rnd(x, y, 741 + i) < 0.8f) im.put(x, y, kNight);
                if (rnd(x, y, 742) < 0.4f) x += rnd(x, y, 743) < 0.5f ? -1 : 1;
                if (x < 0 || x >= T) break;
            }
        } else
            for (int k = 0; k < 5 + i; ++k) {
                int x = int(rnd(k, i, 744) * (T - 2)) + 1, y = int(rnd(k, i, 745) * (T - 4)) + 3;
                int len = 2 + int(rnd(k, i, 746) * T / 5);
                for (int j = 0; j < len; ++j)
                    im.put(x + (j > len / 2 ? (k % 2 ? 1 : -1) : 0), y - j,
                           j == len - 1 ? leafy.hi : leafy.light);
            }
    }
    for (int i = 4; i < 6; ++i) {  // 4-5 flowers / warning paint
        Img im = D(i);
        uint32_t c = i == 4 ? kGold : kLilac;
        if (th == Theme::Bunker) {  // 4 hazard stripes, 5 a painted guide line, both worn
            for (int x = 0; x < T; ++x)
                for (int y = 0; y < T; ++y) {
                    bool paint = i == 4 ? (y >= T / 3 && y < T * 2 / 3 && ((x + y) / 4) % 2)
                                        : (y >= T / 2 - 2 && y < T / 2 + 1);
                    if (paint && rnd(x, y, 752 + i) > 0.12f)
                        im.put(x, y, i == 4 ? kGold : kAmber);
                    else if (i == 4 && y >= T / 3 && y < T * 2 / 3)
                        im.put(x, y, kInk);
                }
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            int x = 2 + int(rnd(k, i, 750) * (T - 4)), y = 2 + int(rnd(k, i, 751) * (T - 4));
            im.put(x, y + 1, leafy.mid);
            im.put(x - 1, y, c);
            im.put(x + 1, y, c);
            im.put(x, y - 1, c);
            im.put(x, y, kAmber);
        }
    }
    for (int i = 6; i < 8; ++i)  // 6-7 pebbles / bolts
        for (int k = 0; k < 3; ++k)
            blob(D(i),
                 ellipse(t * (0.2f + 0.6f * rnd(k, i, 760)), t * (0.2f + 0.6f * rnd(k, i, 761)),
                         t * 0.09f, t * 0.07f),
                 stone, kInk, k);
    for (int i = 8; i < 10; ++i) {  // 8-9 blood: a splat off centre and its droplets
        Img im = D(i);
        float cx = t * (0.4f + 0.2f * rnd(i, 1, 770)), cy = t * (0.4f + 0.2f * rnd(i, 2, 770));
        float rad = t * (i == 8 ? 0.16f : 0.11f);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                float r = std::sqrt(dx * dx + dy * dy);
                float n = pnoise(x, y, T, 4, 772 + i);
                if (r < rad * (0.7f + 0.8f * n)) im.put(x, y, r < rad * 0.6f ? kBloodDark : kBlood);
            }
        for (int k = 0; k < 5; ++k) {
            float a = rnd(k, i, 773) * 6.283f, d = rad * (1.3f + 1.2f * rnd(k, i, 774));
            int x = int(cx + std::cos(a) * d), y = int(cy + std::sin(a) * d);
            im.put(x, y, kBlood);
            if (k % 2 && T >= 32) im.put(x + 1, y, kBloodDark);
        }
    }
    {  // 10 bones / shell casings / skull
        Img im = D(10);
        if (th == Theme::Bunker) {
            for (int k = 0; k < 5; ++k) {
                int x = 2 + int(rnd(k, 1, 780) * (T - 4)), y = 2 + int(rnd(k, 2, 780) * (T - 4));
                im.put(x, y, kGold);
                im.put(x + 1, y, kAmber);
            }
        } else {
            blob(im, ellipse(t * 0.4f, t * 0.45f, t * 0.16f, t * 0.14f),
                 {kAsh, kBone, kWhite, kWhite});
            im.put(int(t * 0.35f), int(t * 0.45f), kInk);
            im.put(int(t * 0.45f), int(t * 0.45f), kInk);
            fill(im, int(t * 0.55f), int(t * 0.65f), T / 3, std::max(1, T / 16), kBone);
        }
    }
    {  // 11 leaves / papers
        Img im = D(11);
        for (int k = 0; k < 7; ++k) {
            int x = 1 + int(rnd(k, 1, 790) * (T - 3)), y = 1 + int(rnd(k, 2, 790) * (T - 3));
            uint32_t c = th == Theme::Bunker
                             ? kBone
                             : ((k % 3 == 0) ? kRust : (k % 3 == 1 ? kOrange : kAmber));
            im.put(x, y, c);
            im.put(x + 1, y, c);
            if (T >= 32) im.put(x, y + 1, c);
        }
    }
    {  // 12 puddle: dark water with a lit rim and a glint of sky
        Img im = D(12);
        auto in = [&](int x, int y) {
            float dx = (x + 0.5f - t * 0.5f) / (t * 0.4f), dy = (y + 0.5f - t * 0.5f) / (t * 0.26f);
            return dx * dx + dy * dy < 0.75f + 0.45f * pnoise(x, y, T, 4, 800);
        };
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                if (!in(x, y)) continue;
                uint32_t c = kDeepBlue;
                if (!in(x, y - 1))
                    c = kNight;
                else if (!in(x, y + 1))
                    c = kBlue;
                im.put(x, y, c);
            }
        im.put(T / 2, T / 2 - 1, kSky);
        im.put(T / 2 + 1, T / 2 - 1, kIce);
    }
    {  // 13 debris planks / cable
        Img im = D(13);
        if (th == Theme::Bunker) {
            for (int x = 0; x < T; ++x) {
                int y = int(t * 0.5f + std::sin(x * 6.283f / t) * t * 0.2f);
                im.put(x, y, kInk);
                im.put(x, y + 1, kSlate);
            }
        } else {
            blob(im, rect_shape(T / 8, T / 3, T * 3 / 4, std::max(3, T / 6)), wood);
            blob(im, rect_shape(T / 4, T * 2 / 3, T / 2, std::max(3, T / 7)), wood);
        }
    }
    {  // 14 spawn hole: a grave / a blast hatch / a burrow
        Img im = D(14);
        if (th == Theme::Bunker) {
            blob(im, ellipse(t * 0.5f, t * 0.5f, t * 0.42f, t * 0.42f), metal);
            blob(im, ellipse(t * 0.5f, t * 0.5f, t * 0.3f, t * 0.3f), {kInk, kNight, kSlate, kIron},
                 kInk);
            for (int k = -T / 4; k <= T / 4; ++k) im.put(T / 2 + k, T / 2, kIron);
        } else {
            for (int y = 0; y < T; ++y)
                for (int x = 0; x < T; ++x) {
                    float dx = (x - t * 0.5f) / (t * 0.4f), dy = (y - t * 0.5f) / (t * 0.36f);
                    float n = pnoise(x, y, T, 4, 810);
                    float r = dx * dx + dy * dy;
                    if (r < 0.55f + 0.4f * n)
                        im.put(x, y, r < 0.3f ? kInk : (r < 0.5f ? kNight : kUmber));
                }
            for (int k = 0; k < 4; ++k)
                blob(im,
                     ellipse(t * (0.2f + 0.6f * rnd(k, 1, 811)),
                             t * (0.15f + 0.7f * rnd(k, 2, 811)), t * 0.08f, t * 0.06f),
                     bark, kInk, k);
        }
    }
    {  // 16 barbed wire / twigs
        Img im = D(16);
        if (th == Theme::Bunker) {
            for (int x = 0; x < T; ++x) {
                int y = T / 2 + int(std::sin(x * 0.9f) * 2);
                im.put(x, y, kSteel);
                if (x % 5 == 2) {
                    im.put(x, y - 1, kAsh);
                    im.put(x, y + 1, kIron);
                    im.put(x - 1, y, kAsh);
                    im.put(x + 1, y, kAsh);
                }
            }
        } else
            for (int k = 0; k < 4; ++k) {
                int x0 = int(rnd(k, 1, 860) * T), y0 = int(rnd(k, 2, 860) * T), len = T / 3;
                for (int j = 0; j < len; ++j)
                    im.put(x0 + j, y0 + j / 2 * ((k % 2) ? 1 : -1), kBark);
            }
    }
    {  // 17 crater
        Img im = D(17);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                float dx = (x + 0.5f - t * 0.5f) / (t * 0.42f),
                      dy = (y + 0.5f - t * 0.5f) / (t * 0.36f);
                float d = dx * dx + dy * dy + 0.3f * (pnoise(x, y, T, 4, 870) - 0.5f);
                if (d < 0.35f)
                    im.put(x, y, dy < 0 ? kNight : kSlate);
                else if (d < 0.6f)
                    im.put(x, y, dy < 0 ? kSlate : with_alpha(kInk, 0x80));
                else if (d < 0.9f && rnd(x, y, 871) < 0.4f)
                    im.put(x, y, with_alpha(kInk, 0x60));
            }
    }
    for (int k = 0; k < 2; ++k) {  // 18-19 tyre tracks, east-west and north-south
        Img im = D(18 + k);
        for (int a = 0; a < T; ++a)
            for (int lane : {T / 4, T * 3 / 4})
                for (int wdt = -1; wdt <= 0; ++wdt) {
                    if ((a / 2) % 2 && rnd(a, lane, 880 + k) < 0.3f) continue;
                    int u = a, v = lane + wdt + int(std::sin(a * 0.2f) * 0.8f);
                    uint32_t c = with_alpha(kInk, 0x50);
                    if (k == 0)
                        im.put(u, v, c);
                    else
                        im.put(v, u, c);
                }
    }
    {  // 15 scorch mark
        Img im = D(15);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                float dx = x - t * 0.5f, dy = y - t * 0.5f;
                float r = std::sqrt(dx * dx + dy * dy) / t;
                if (r < 0.35f + 0.15f * pnoise(x, y, T, 4, 820) && rnd(x, y, 821) < 0.85f - r)
                    im.put(x, y, with_alpha(kInk, 0xa0));
            }
    }

    // overhead tiles (drawn above sprites)
    {  // 0 pipe horizontal, 1 pipe vertical, 2 pipe joint
        int pr = T / 5;
        for (int i = 0; i < 3; ++i) {
            Img im = O(i);
            bool h = i != 1, v = i != 0;
            if (h) blob(im, rect_shape(-2, T / 2 - pr, T + 4, 2 * pr), metal, kInk);
            if (v) blob(im, rect_shape(T / 2 - pr, -2, 2 * pr, T + 4), metal, kInk);
            if (i == 2)
                blob(im, rect_shape(T / 2 - pr - 2, T / 2 - pr - 2, 2 * pr + 4, 2 * pr + 4),
                     {kRust, kOrange, kAmber, kGold});
        }
        // 3 beam horizontal, 4 beam vertical
        Ramp beam = th == Theme::Bunker ? Ramp{kSlate, kIron, kSteel, kAsh} : wood;
        blob(O(3), rect_shape(-2, T / 3, T + 4, T / 3), beam, kInk);
        blob(O(4), rect_shape(T / 3, -2, T / 3, T + 4), beam, kInk);
        // 5 hanging vines / leaves fringe
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (pnoise(x, y, T, 4, 830) > 0.55f && rnd(x, 0, 831) < 0.7f - float(y) / T * 0.5f)
                    O(5).put(x, y, (x + y) % 3 ? leafy.mid : leafy.light);
        // 6 lamp shade
        blob(O(6), ellipse(t * 0.5f, t * 0.5f, t * 0.22f, t * 0.22f), metal, kInk);
        blob(O(6), ellipse(t * 0.5f, t * 0.5f, t * 0.1f, t * 0.1f), {kAmber, kGold, kCream, kCream},
             kAmber);
        // roofs: 7-9 lit slope (left edge, middle, right edge), 10 eave, 11 ridge,
        // 12-14 shaded slope, 15 a broken eave where the roof fell in
        Ramp roof = th == Theme::Village ? Ramp{kBlood, kRust, kOrange, kAmber} : stone;
        Ramp dark_roof{kUmber, kBlood, kRust, kOrange};
        if (th != Theme::Village) dark_roof = {kNight, kSlate, kIron, kSteel};
        struct RoofTile {
            int slot;
            bool dark, left, right, ridge, eave, broken;
        };
        const RoofTile roofs[] = {{7, false, true, false, false, false, false},
                                  {8, false, false, false, false, false, false},
                                  {9, false, false, true, false, false, false},
                                  {10, true, false, false, false, true, false},
                                  {11, false, false, false, true, false, false},
                                  {12, true, true, false, false, false, false},
                                  {13, true, false, false, false, false, false},
                                  {14, true, false, true, false, false, false},
                                  {15, true, false, false, false, true, true}};
        for (const RoofTile& rt : roofs) {
            Img im = O(rt.slot);
            const Ramp& r = rt.dark ? dark_roof : roof;
            int sh = std::max(3, T / 4);
            for (int y = 0; y < T; ++y) {
                int row = y / sh, off = row % 2 ? sh / 2 : 0;
                for (int x = 0; x < T; ++x) {
                    if (rt.broken && y > T / 2 + int(pnoise(x, 0, T, 4, 840) * T / 2)) continue;
                    int ly = y % sh;
                    uint32_t c = ly == sh - 1 ? r.dark : (ly == 0 ? r.light : r.mid);
                    if ((x + off) % sh == 0 && ly != sh - 1) c = r.dark;
                    if (rnd(x / sh, row, rt.slot + 841) < 0.1f && ly != sh - 1) c = r.light;
                    if (rt.ridge && y < sh) c = y == 0 ? kInk : (y < sh - 1 ? r.hi : r.dark);
                    if (rt.eave && !rt.broken && y >= T - 2) c = y == T - 1 ? kInk : r.dark;
                    if ((rt.left && x < 1) || (rt.right && x >= T - 1))
                        c = kInk;
                    else if (rt.left && x < 2)
                        c = r.light;
                    else if (rt.right && x >= T - 2)
                        c = r.dark;
                    im.put(x, y, c);
                }
            }
            if (rt.broken)  // charred ends of the rafters
                for (int x = 0; x < T; ++x)
                    for (int y = T - 1; y >= 0; --y)
                        if (im.get(x, y) & 0xff) {
                            im.put(x, y, kInk);
                            if (y > 0) im.put(x, y - 1, kUmber);
                            break;
                        }
        }
    }

    // multi-tile stamps
    weapon_crate(stamp_img(sheet, T, 0), T);
    Ramp canopy_ramp = th == Theme::Bunker ? Ramp{kOliveDark, kOlive, kOliveLight, kKhaki} : leafy;
    canopy(stamp_img(sheet, T, 1), 900, canopy_ramp, 5);
    canopy(stamp_img(sheet, T, 2), 901, canopy_ramp, 8);
    // the second kind: darker, greyer crowns for variety
    Ramp second = th == Theme::Village  ? Ramp{kRotDark, kOliveDark, kRot, kRotLight}
                  : th == Theme::Forest ? Ramp{kRotDark, kOliveDark, kOlive, kRot}
                                        : Ramp{kRotDark, kOliveDark, kOlive, kOliveLight};
    canopy(stamp_img(sheet, T, 11), 903, second, 6);
    canopy(stamp_img(sheet, T, 12), 904, second, 9);
    if (th == Theme::Village) {
        car_wreck(stamp_img(sheet, T, 3), false);
        well(stamp_img(sheet, T, 4));
        awning(stamp_img(sheet, T, 5), false);
        woodpile(stamp_img(sheet, T, 6));
        cart(stamp_img(sheet, T, 7));
    } else if (th == Theme::Bunker) {
        car_wreck(stamp_img(sheet, T, 3), true);
        generator(stamp_img(sheet, T, 4));
        awning(stamp_img(sheet, T, 5), true);
        fuel_tanks(stamp_img(sheet, T, 6));
        crate_stack(stamp_img(sheet, T, 7));
    } else {
        statue(stamp_img(sheet, T, 3));
        fountain(stamp_img(sheet, T, 4));
        arch(stamp_img(sheet, T, 5));
        pillar_base(stamp_img(sheet, T, 6));
        sarcophagus(stamp_img(sheet, T, 7));
    }
    plaza_mosaic(stamp_img(sheet, T, 8), th);
    big_mark(stamp_img(sheet, T, 13), th);
    container(stamp_img(sheet, T, 14), th);
    platform(stamp_img(sheet, T, 15), th);
    for (int k = 9; k <= 10; ++k) {  // canopy shadows, cast down and to the right
        Img im = stamp_img(sheet, T, k);
        float cx = im.w * 0.58f, cy = im.h * 0.6f, r = std::min(im.w, im.h) * 0.4f;
        for (int y = 0; y < im.h; ++y)
            for (int x = 0; x < im.w; ++x) {
                float dx = x + 0.5f - cx, dy = (y + 0.5f - cy) * 1.15f;
                float d = std::sqrt(dx * dx + dy * dy) / r +
                          0.25f * (pnoise(x, y, im.w, 6, 900 + k) - 0.5f);
                float dither = (float(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f;
                if (d < 0.85f || (d < 1.0f && dither > (d - 0.85f) / 0.15f))
                    im.put(x, y, with_alpha(kInk, 0x58));
            }
    }
}

Pixels build_sheet(Theme th) {
    ThemeDef d = make_theme(th);
    int T = d.T;
    Pixels sheet(kCols * T, kRows * T, kClear);
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 8; ++v) d.ground[size_t(k)](tile_at(sheet, T, kGround + k * 8 + v), v);
    draw_overlays(sheet, d);
    draw_walls(sheet, d);
    draw_shadows(sheet, d);
    draw_props(sheet, d);
    return sheet;
}

}  // namespace

void generate_tilesets(const std::string& out_dir) {
    struct Out {
        const char* code;
        Theme theme;
    };
    for (Out o :
         {Out{"gdt", Theme::Village}, Out{"dotb", Theme::Bunker}, Out{"jnt", Theme::Forest}}) {
        std::string path = out_dir + "/map/" + o.code + "/tiles.png";
        make_parent_dirs(path);
        write_png(path, build_sheet(o.theme));
    }
}

}  // namespace assetgen
