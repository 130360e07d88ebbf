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
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tileset_draw.h"

namespace assetgen {
namespace tiles {
namespace {

// ---------------------------------------------------------------- ground textures
// Smooth two-octave noise through a three-step ramp: mostly the middle colour, patches of the
// dark and light ones, dithered only in a narrow band at their edges.
void noise_fill(const Img& im, const std::vector<uint32_t>& ramp, int seed, float lo = 0.3f,
                float hi = 0.7f) {
    // The width is also what the noise gets as its size, so the texture is meant for square tiles.
    int T = im.w;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            // The weights add up to 1, so n keeps the range of a single octave and lo and hi can
            // be read as fractions of it.
            float n = 0.5f * pnoise(x, y, T, 4, seed) + 0.3f * pnoise(x, y, T, 8, seed + 1) +
                      0.2f * pnoise(x, y, T, 2, seed + 2);
            float t = (float(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f;
            // Shifts n by less than 0.04 either way, so the dither pattern shows just where n is
            // already close to a threshold.
            n += t * 0.08f;
            size_t i = n < lo ? 0 : (n > hi ? 2 : 1);
            // A fourth colour is optional: it appears on the highest peaks, and only if the ramp
            // has one.
            if (ramp.size() > 3 && n > hi + 0.08f) i = 3;
            // A ramp with fewer than three colours repeats its last one. It needs at least one,
            // because size() - 1 wraps around on an empty vector.
            im.put(x, y, ramp[std::min(i, ramp.size() - 1)]);
        }
}

void grass(const Img& im, int v, const std::vector<uint32_t>& ramp, uint32_t blade,
           uint32_t blade_hi) {
    int T = im.w;
    // noise_fill also uses the next two seeds, so the step of 7 keeps the variants from sharing an
    // octave.
    noise_fill(im, ramp, 11 + v * 7, 0.32f, 0.7f);
    // Scales with the area: 6 blades at T = 16 and 25 at T = 32.
    int blades = T * T / 40;
    for (int i = 0; i < blades; ++i) {
        int x = int(rnd(i, v, 3) * T), y = int(rnd(i, v, 4) * T);
        // Gives 2 or 3 pixels at T = 16 and 2 to 5 at T = 32.
        int len = 2 + int(rnd(i, v, 5) * (T / 10 + 1));
        im.put(x, (y + 1) % T, ramp[0]);  // the blade's shadow at its root
        // Grows upward from the root. T is added before the modulo because y - k can be negative,
        // so a blade that leaves at the top comes back at the bottom and the tile still repeats.
        for (int k = 0; k < len; ++k) im.put(x, (y - k + T) % T, k == len - 1 ? blade_hi : blade);
    }
    // Variants 5, 6 and 7 get one, two and three flowers.
    if (v >= 5) {  // a few flowers or pebbles
        uint32_t cols[] = {kBone, kGold, kPink, kLilac};
        int n = 1 + v - 5;
        for (int i = 0; i < n; ++i) {
            // Stays between 2 and T - 3, so even the flower of two by two pixels keeps clear of
            // the edge and needs no wrapping.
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
    // From 0 to 2 pebbles at T = 16 and 1 to 3 at T = 32, depending on the variant.
    int n = (v % 3) + (T >= 32 ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        // The largest start is T - 3; with a pebble of two pixels its shadow then ends at T - 1,
        // just inside the tile.
        int x = 1 + int(rnd(i, v, 12) * (T - 3)), y = 1 + int(rnd(i, v, 13) * (T - 3));
        int s = T >= 32 ? 2 : 1;
        fill(im, x, y, s, s, pebble_hi);
        // Shadow goes below the pebble and at its lower right corner, as if lit from the top-left.
        fill(im, x + s, y + s, 1, 1, pebble_lo);
        fill(im, x, y + s, s, 1, pebble_lo);
    }
}

// Stones in running bond, mortar between them; each stone has its own tone and is lit from the
// top-left. Stones that cross the tile's edge wrap, so the tile repeats without seams.
void cobbles(const Img& im, int v, const Ramp& r, uint32_t mortar, int rows_per_tile, bool moss) {
    int T = im.w;
    // The mortar is laid first and stones are painted over it, so a joint or a missing stone is
    // simply a place left unpainted.
    fill(im, 0, 0, T, T, mortar);
    // Used as both width and height of a stone. rows_per_tile should divide T, or a strip of
    // mortar remains along the bottom.
    int sh = T / rows_per_tile;
    for (int row = 0; row < rows_per_tile; ++row) {
        int off = (row % 2) ? sh / 2 : 0;
        // Starts one stone early and ends one late, so the shifted rows are covered over the whole
        // width.
        for (int k = -1; k <= rows_per_tile; ++k) {
            int x0 = k * sh + off, y0 = row * sh;
            // Wrapping k gives both copies of a stone that crosses the edge the same id, and so
            // the same tone and the same fate below. With T = 16 and two rows, the stones k = -1
            // and k = 1 of the odd row land on the same pixels and both get column 1.
            int id = ((k + rows_per_tile) % rows_per_tile) * 7 + row;
            if (v >= 6 && rnd(id, v, 21) < 0.3f) continue;  // a stone gone, mortar showing
            float tone = rnd(id, v, 22);
            uint32_t base = tone < 0.18f ? r.dark : (tone > 0.82f ? r.light : r.mid);
            // The lit edge is one step lighter than the stone and the shaded edge one step darker;
            // a dark stone has no darker step left and borrows the mortar.
            uint32_t lit = base == r.light ? r.hi : r.light;
            uint32_t shade = base == r.dark ? mortar : r.dark;
            // Row 0 and column 0 of each cell stay mortar and the four corners are cut off. With
            // sh = 8 that leaves a stone of 7 by 7 pixels without its corners.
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
                    // The double modulo handles the negative x of stones that begin left of the
                    // tile.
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
    // Comes after the moss, which looks for the mortar colour and would otherwise grow in the
    // crack as well. In the walk, adding T - 1 modulo T is a step to the left.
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
    // Works in three passes: choose a split, paint the slabs over a tile full of joint colour,
    // then add chips, cracks and moss.
    int T = im.w, h = T / 2;
    struct S {
        int x, y, w, h;
    };
    std::vector<S> slabs;
    // Each split covers the whole tile without overlap. Slabs are painted from one pixel in at the
    // top and left, so joints lie on those two sides and the neighbouring tile supplies the
    // others.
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
                // The order of the tests sets what wins: the lit top row, then the shaded right
                // and bottom edges, then specks, then noise patches.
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
    // Starts in the middle half of the tile and is clamped inside the edges instead of wrapping,
    // so it runs from top to bottom without jumping across.
    if (v >= 5) {  // a crack across
        int x = T / 4 + int(rnd(v, 3, 122) * T / 2);
        for (int y = 0; y < T; ++y) {
            im.put(x, y, joint);
            if (rnd(x, y, 123) < 0.45f)
                x = std::clamp(x + (rnd(x, y, 124) < 0.5f ? -1 : 1), 1, T - 2);
        }
    }
    // Runs last, and chips and cracks use the joint colour, so moss can grow in them too.
    if (moss)
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (im.get(x, y) == joint && pnoise(x, y, T, 4, v + 125) > 0.45f)
                    im.put(x, y, (x * 3 + y) % 4 ? kOliveDark : kOlive);
}

void planks(const Img& im, int v, const Ramp& r, uint32_t line) {
    // A plank is a quarter of the tile, 4 pixels at T = 16, and not less than 4.
    int T = im.w, ph = std::max(4, T / 4);
    for (int y = 0; y < T; ++y) {
        int row = y / ph;
        // Tones cycle through three steps by row, so neighbouring planks within a tile differ; v
        // shifts where the cycle starts.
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
        // The seam's column depends on the row and the variant but not on y, so it stays straight
        // down one plank. The gap line below is left alone.
        if (y % ph != ph - 1) im.put(seam, y, line);
        // A nail on the plank's second pixel row, two pixels right of the seam, wrapping at the
        // edge.
        if (y % ph == 1) im.put((seam + 2) % T, y, kIron);
    }
    if (v >= 6) {  // scorch marks of the fire
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (pnoise(x, y, T, 4, v * 3) > 0.68f) im.put(x, y, kUmber);
    }
}

// The ramp needs three entries: the first is for specks and joints, the second for the surface,
// the third for its lightest patches.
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
    // Two sides are enough, because the next tile to the right or below brings the line for the
    // others.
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
                // The factor 1.6 on dy flattens the stain. At T = 32 it reaches about 7.8 pixels
                // across and 6.2 up and down, with some 30 percent of the pixels left bare.
                float dx = x - T * 0.6f, dy = y - T * 0.55f;
                if (dx * dx + dy * dy * 1.6f < T * T * 0.06f && rnd(x, y, 75) < 0.7f)
                    im.put(x, y, kNight);
            }
    }
}

// Layers go from the plain plate over ridges and specks to the edge lines, rivets and rust, and
// each may cover the one before. T must be at least 4, because step is used as a divisor.
void tread_plate(const Img& im, int v, const Ramp& r) {
    int T = im.w;
    fill(im, 0, 0, T, T, r.mid);
    int step = T / 4;
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            int lx = x % step, ly = y % step;
            // Cells alternate like a chessboard between the two diagonal directions.
            bool ridge = ((x / step + y / step) % 2 == 0) ? (lx == ly) : (lx == step - 1 - ly);
            // Drops both ends of the diagonal so that ridges of neighbouring cells do not touch;
            // with a step of 8 a ridge covers 1 to 6.
            if (ridge && lx > 0 && lx < step - 1) im.put(x, y, r.light);
            if (rnd(x, y, v + 80) < 0.05f) im.put(x, y, r.dark);
        }
    for (int i = 0; i < T; ++i) {
        im.put(i, T - 1, r.dark);
        im.put(T - 1, i, r.dark);
    }
    // Puts the rivets at equal distance from opposite edges, 4 and 27 at T = 32, each with a dark
    // pixel at its lower right.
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

// A tile holds two by two squares, an even number, so the chessboard continues into the next tile.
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
        // Picks the damaged square from the variant: 5 is the top right, 6 the bottom left and 7
        // the bottom right.
        int qx = (v % 2) * s, qy = ((v / 2) % 2) * s;
        for (int y = qy + 1; y < qy + s; ++y)
            for (int x = qx + 1; x < qx + s; ++x)
                if (rnd(x, y, 91) < 0.6f) im.put(x, y, kSlate);
    }
}

// Draws the open surface alone; draw_water calls it first and then adds the banks.
void water(const Img& im, int seed) {
    int T = im.w;
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            // Doubling y makes the noise change faster downward than across, which stretches the
            // waves sideways.
            float n = pnoise(x, y * 2.0f, T, 4, seed);
            uint32_t c = n > 0.72f ? kBlue : kDeepBlue;
            if (n > 0.86f && (y % 3) == 0) c = kSky;
            im.put(x, y, c);
        }
}

// Collects what the drawing functions need to know of a theme: tile size, four ground painters and
// the overlay choices. The last branch takes whatever is neither Village nor Bunker.
ThemeDef make_theme(Theme th) {
    ThemeDef d;
    d.theme = th;
    if (th == Theme::Village) {
        d.T = 16;
        // The order matters: the position in this list is the ground kind, both for the sheet row
        // in build_sheet and for overlay_kind below.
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
        // Each overlay names a ground by its index, here dirt, cobbles and grass; overlay_edge
        // with the same index colours its border.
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
        // Dirt, concrete and tread plate.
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
                    // A fallen leaf is three pixels in an L shape, each wrapped at the edge so the
                    // floor repeats.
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
                // One variant of the path has puddles where the noise is high, with a lighter line
                // every fourth row.
                if (v == 6)
                    for (int y = 0; y < T; ++y)
                        for (int x = 0; x < T; ++x)
                            if (pnoise(x, y, T, 2, v + 110) > 0.7f)
                                im.put(x, y, (y % 4 == 0) ? kBlue : kDeepBlue);
            },
        };
        // Path, flagstones and grass.
        d.overlay_kind[0] = 3;
        d.overlay_kind[1] = 2;
        d.overlay_kind[2] = 0;
        d.overlay_edge[0] = kUmber;
        d.overlay_edge[1] = kNight;
        d.overlay_edge[2] = kRotDark;
    }
    return d;
}
// ---------------------------------------------------------------- overlays
void draw_overlays(Pixels& sheet, const ThemeDef& d) {
    int T = d.T;
    for (int k = 0; k < 3; ++k) {
        // The ground's variant 0 is drawn once into a scratch tile and then cut out with sixteen
        // masks, so the texture stays in place from one mask to another.
        Pixels tex(T, T);
        Img t{&tex, 0, 0, T, T};
        d.ground[size_t(d.overlay_kind[k])](t, 0);
        for (int m = 0; m < 16; ++m) {
            Img im = tile_at(sheet, T, kOverlay + k * 16 + m);
            float nw = (m & 1) ? 1.f : 0.f, ne = (m & 2) ? 1.f : 0.f, sw = (m & 4) ? 1.f : 0.f,
                  se = (m & 8) ? 1.f : 0.f;
            // Blends the four corner values across the tile and keeps what lies above one half.
            // For the mask with both southern corners the blend is just w, so the border runs near
            // the middle row.
            auto inside = [&](int x, int y) {
                // The full and the empty mask skip the noise, which could otherwise bite into
                // them. The coordinates are clamped after that because the edge test asks for
                // pixels outside the tile.
                if (m == 15) return true;
                if (m == 0) return false;
                x = std::clamp(x, 0, T - 1);
                y = std::clamp(y, 0, T - 1);
                float u = (x + 0.5f) / T, w = (y + 0.5f) / T;
                float val = (nw * (1 - u) + ne * u) * (1 - w) + (sw * (1 - u) + se * u) * w;
                // The seed depends on the overlay kind and not on the mask, so all masks of a kind
                // are bent by the same noise.
                val += 0.45f * (pnoise(x, y, T, 4, 200 + k) - 0.5f);
                return val > 0.5f;
            };
            for (int y = 0; y < T; ++y)
                for (int x = 0; x < T; ++x) {
                    if (!inside(x, y)) continue;
                    bool edge = false;
                    // A pixel is edge if a neighbour within the tile is uncovered. The tile's own
                    // rim does not count, since the overlay may go on in the next tile.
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
    // cap colours what is seen from above, face the side turned to the south.
    Ramp cap, face;
    uint32_t mortar;
    int kind;  // 0 masonry, 1 hedge, 2 water, 3 sandbags, 4 metal fence
};

// A set bit means that the neighbour in that direction belongs to the wall too; an unset one is an
// open side.
bool wbit(int m, int b) {
    return (m & b) != 0;
}

// Paints cap and face first and then corrects the sides according to the mask: seams toward a
// neighbour, outlines toward open ground. The outlines come late because they must cover the stone
// pattern and the seams.
void draw_masonry(const Img& im, int m, const WallStyle& s, int T, int seed) {
    bool n = wbit(m, 1), e = wbit(m, 2), so = wbit(m, 4), w = wbit(m, 8);
    // A face shows only on a wall that is open to the south. At T = 16 it takes 9 rows and leaves
    // 7 for the cap; at T = 32 it is 18 and 14.
    int face_h = so ? 0 : (T * 9) / 16;
    int cap_h = T - face_h;
    // cap: the top of the wall
    for (int y = 0; y < cap_h; ++y)
        for (int x = 0; x < T; ++x) {
            // Masks that differ in their diagonal bits alone share this grain, because just the
            // four side bits enter.
            float nn = rnd(x + seed, y, m & 15);
            uint32_t c = nn < 0.06f ? s.cap.light : (nn > 0.95f ? s.cap.dark : s.cap.mid);
            im.put(x, y, c);
        }
    // face: courses of stone with mortar, darker at the foot
    int ch = std::max(3, T / 5);
    for (int y = cap_h; y < T; ++y) {
        // Counts from the top of the face, so the first row of each course is a joint, and the row
        // after it gets the light edge.
        int fy = y - cap_h, course = fy / ch;
        for (int x = 0; x < T; ++x) {
            int bw = T / 2, off = (course % 2) ? bw / 2 : 0;
            bool joint = (fy % ch == 0) || ((x + off) % bw == 0);
            uint32_t c = joint ? s.mortar : s.face.mid;
            if (!joint && (fy % ch == 1)) c = s.face.light;
            if (!joint && rnd(x, y, seed + 7) < 0.07f) c = s.face.dark;
            // Overrides joints and stones alike, so the foot is a plain dark strip with ink as its
            // last row.
            if (y >= T - std::max(2, T / 8)) c = (y == T - 1) ? kInk : s.face.dark;
            im.put(x, y, c);
        }
    }
    // capstones: a seam where the top runs on into the next tile, lit on its far side
    if (n)
        for (int x = 0; x < T; ++x) {
            // Seams are drawn on the north and west sides alone. The tile beyond adds none on its
            // side, so a joint between two tiles appears once.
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
    // The comma joins both fills into one statement, so the highlight also depends on !n. It lies
    // right below the outline.
    if (!n) fill(im, 0, 0, T, o, kInk), fill(im, 0, o, T, 1, s.cap.hi);
    if (!w) fill(im, 0, 0, o, T, kInk);
    if (!e) fill(im, T - o, 0, o, T, kInk);
    // Side light and shade run over the full height, so they are left out when a face is showing.
    if (!w && face_h == 0) fill(im, o, 0, 1, T, s.cap.light);
    if (!e && face_h == 0) fill(im, T - o - 1, 0, 1, T, s.cap.dark);
    // inner corners: a notch of outline where two arms meet around a gap
    if (n && e && !wbit(m, 16)) fill(im, T - o, 0, o, o, kInk);
    // The notch needs both sides set and the diagonal between them unset. A mask of 9, north and
    // west, gets it in the top left corner; adding 128 removes it.
    if (n && w && !wbit(m, 128)) fill(im, 0, 0, o, o, kInk);
    if (so && e && !wbit(m, 32)) fill(im, T - o, T - o, o, o, kInk);
    if (so && w && !wbit(m, 64)) fill(im, 0, T - o, o, o, kInk);
}

// Hedges: clumps of leaves on a lattice that wraps at the tile's edge, each lit from the
// top-left; ragged outline on open sides, a shaded face on the south side.
void draw_hedge(const Img& im, int m, const WallStyle& s, int T, int seed) {
    // Three parts work together: inside gives the outline from the mask, tex holds the leaves, and
    // the last loop picks ink, face or leaf for each pixel within the outline.
    bool n = wbit(m, 1), e = wbit(m, 2), so = wbit(m, 4), w = wbit(m, 8);
    int face_h = so ? 0 : (T * 7) / 16;
    auto inside = [&](int x, int y) {
        // The depth of the cut varies with the noise, at T = 32 between about 2 and 7 pixels, and
        // applies to open sides only.
        float edge = 0.14f * T * (0.5f + pnoise(x + y, x - y, T, 4, seed));
        if (!n && y < edge) return false;
        if (!w && x < edge * 0.8f) return false;
        if (!e && x > T - 1 - edge * 0.8f) return false;
        if (!so && y > T - 1) return false;
        // Accepts one pixel beyond the tile, so on a side with a neighbour the hedge counts as
        // going on and gets no border there.
        return x >= -1 && y >= -1 && x <= T && y <= T;
    };
    // leaf clumps painted one over another on a texture that wraps at the tile's edge
    Pixels tex(T, T, s.cap.dark);
    int clumps = T >= 32 ? 14 : 7;
    for (int k = 0; k < clumps; ++k) {
        // These values do not use seed or m, so the leaves sit in the same place in each mask and
        // continue from tile to tile.
        float cx = rnd(k, 1, 140) * T, cy = rnd(k, 2, 140) * T;
        float rr = T * (0.14f + 0.1f * rnd(k, 3, 140));
        for (int y = int(cy - rr) - 1; y <= int(cy + rr) + 1; ++y)
            for (int x = int(cx - rr) - 1; x <= int(cx + rr) + 1; ++x) {
                float dx = (x + 0.5f - cx) / rr, dy = (y + 0.5f - cy) / rr;
                float d = dx * dx + dy * dy;
                if (d > 1.f) continue;
                uint32_t c = s.cap.mid;
                // dx + dy is negative toward the top-left, which is where the light tones go; dark
                // is kept for the outer rim on the other side.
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
            // Looks left, right and up but not down, because an open south side gets its own ink
            // row in the face branch.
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

// Draws the open water, then a bank on each side without a neighbour. The caller passes the same
// seed for all masks, so the surface does not change between them.
void draw_water(const Img& im, int m, int T, int seed) {
    bool n = wbit(m, 1), e = wbit(m, 2), so = wbit(m, 4), w = wbit(m, 8);
    water(im, seed);
    int bank = std::max(2, T / 6);
    // Returns a whole number from zero up to the bank width that changes smoothly along the side.
    // The callers add different offsets so that the four banks do not look alike.
    auto wob = [&](int a) { return int(pnoise(a, 0, T, 4, seed + 5) * bank); };
    for (int i = 0; i < T; ++i) {
        if (!n) {  // the bank's shadow on the water, then a ripple
            // The north bank is the deepest because its face is turned to the viewer: at T = 32 it
            // starts at 5 rows, while the other sides start at 1. One row of water stays free
            // before the ripple.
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
    // Both neighbours are water but the tile between them is not, so a piece of bank shows in that
    // corner. It is larger at the north, like the bank itself.
    if (n && e && !wbit(m, 16)) fill(im, T - bank, 0, bank, bank, kUmber);
    if (n && w && !wbit(m, 128)) fill(im, 0, 0, bank, bank, kUmber);
    if (so && e && !wbit(m, 32)) fill(im, T - 2, T - 2, 2, 2, kBark);
    if (so && w && !wbit(m, 64)) fill(im, 0, T - 2, 2, 2, kBark);
    // The choice depends on the mask, so a given mask either has a glint or not. It is kept to the
    // middle of the tile, away from the banks.
    if (rnd(m, seed, 9) < 0.3f) {  // a glint
        int x = T / 4 + int(rnd(m, 1, 10) * T / 2), y = T / 3 + int(rnd(m, 2, 10) * T / 3);
        im.put(x, y, kIce);
        im.put(x + 1, y, kSky);
    }
}

// Reads just the south bit of the mask: the sacks are laid the same way for all neighbours.
void draw_sandbags(const Img& im, int m, const WallStyle& s, int T, int seed) {
    bool so = wbit(m, 4);
    // rows of sacks, each a shaded lozenge
    int bh = T / 3, bw = T / 2;
    for (int row = 0; row < 3; ++row) {
        int off = (row % 2) ? bw / 2 : 0;
        // Starting at -1 covers the left part of the shifted middle row.
        for (int k = -1; k < 3; ++k) {
            int x0 = k * bw + off, y0 = row * bh;
            auto inside = [&](int x, int y) {
                float cx = x0 + bw / 2.f, cy = y0 + bh / 2.f;
                float dx = (x + 0.5f - cx) / (bw / 2.f), dy = (y + 0.5f - cy) / (bh / 2.f + 0.5f);
                // The fourth power in x makes the sides blunt: at dx = 0.8 the sack still reaches
                // 0.77 of its half height, where an ellipse would reach 0.6.
                return dx * dx * dx * dx + dy * dy < 1.0f;
            };
            // The bottom row takes the darker face ramp when the south is open, which gives the
            // pile a front.
            Ramp r = (row == 2 && !so) ? s.face : s.cap;
            Img sub = im;
            // The last argument differs for each sack in the tile, since k spans four values and
            // rows are five apart.
            blob(sub, inside, r, kInk, seed + row * 5 + k);
        }
    }
    (void)seed;
}

// Builds the fence from up to two runs crossing at the middle, then sets the post over the
// crossing to hide where they meet.
void draw_fence(const Img& im, int m, const WallStyle& s, int T) {
    bool n = wbit(m, 1), e = wbit(m, 2), so = wbit(m, 4), w = wbit(m, 8);
    // chain-link: a diamond mesh on posts, see-through
    int c = T / 2;
    // A fence piece without any neighbour on its four sides counts as east-west, so there is still
    // something beside the post to draw.
    bool horiz = e || w || (!n && !so);
    bool vert = n || so;
    auto mesh = [&](int x, int y) { return ((x + y) % 4 == 0) || ((x - y + 64) % 4 == 0); };
    if (horiz) {
        // A run reaches the tile's edge on the side with a neighbour and otherwise stops at the
        // centre, under the post.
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
    // One pixel smaller than the ink on each side, so an outline remains around the post.
    fill(im, c - 1, c - T / 4 - 1, 2, T / 2 + 2, s.face.light);
}

// Draws each of the three wall types in all 256 masks. The position in styles is the type number
// and with it the place in the sheet, so reordering the list moves the walls.
void draw_walls(Pixels& sheet, const ThemeDef& d) {
    int T = d.T;
    std::vector<WallStyle> styles;
    if (d.theme == Theme::Village) {
        // The fields are cap, face, mortar and kind, in that order. Water has empty ramps because
        // draw_water takes no style.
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
                    // Ink pixels are left out so that outlines and notches stay readable. This has
                    // to follow draw_masonry, which paints the whole tile.
                    if (d.theme == Theme::Forest) {  // moss creeping over the ruin
                        for (int y = 0; y < T; ++y)
                            for (int x = 0; x < T; ++x)
                                if (pnoise(x, y, T, 4, 300 + (m & 15)) > 0.7f &&
                                    im.get(x, y) != kInk)
                                    im.put(x, y, (x + y) % 3 ? kOliveDark : kOlive);
                    }
                    break;
                case 1:
                    // The four side bits enter the seed, so the ragged outline varies with the
                    // mask while the leaves stay the same.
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
    // Eight tiles for the combinations of three bits; number 0 stays empty.
    for (int b = 0; b < 8; ++b) {
        Img im = tile_at(sheet, T, kShadow + b);
        // The shadow below a wall is deeper than the one beside it: 10 rows against 6 columns at T
        // = 32, and 5 against 3 at T = 16.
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
// Each step writes to its own range of tiles, and the theme is made first because its tile size
// sets the size of the sheet and of each tile in it.
Pixels build_sheet(Theme th) {
    ThemeDef d = make_theme(th);
    int T = d.T;
    // Starts out filled with kClear, which remains wherever no step paints, such as around props
    // and overlays.
    Pixels sheet(kCols * T, kRows * T, kClear);
    // Kind k takes the eight tiles from kGround + k * 8, one per variant.
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 8; ++v) d.ground[size_t(k)](tile_at(sheet, T, kGround + k * 8 + v), v);
    draw_overlays(sheet, d);
    draw_walls(sheet, d);
    draw_shadows(sheet, d);
    draw_props(sheet, d);
    draw_decals(sheet, d);
    draw_overhead(sheet, d);
    draw_stamps(sheet, d);
    return sheet;
}

}  // namespace
}  // namespace tiles

// Pairs each map code with its theme and writes one sheet per map under out_dir. The code becomes
// a folder name, so it has to match the place where the map's files are expected.
void generate_tilesets(const std::string& out_dir) {
    struct Out {
        const char* code;
        tiles::Theme theme;
    };
    for (Out o : {Out{"gdt", tiles::Theme::Village}, Out{"dotb", tiles::Theme::Bunker},
                  Out{"jnt", tiles::Theme::Forest}}) {
        std::string path = out_dir + "/map/" + o.code + "/tiles.png";
        // Runs before the write so that the folder for the file is there.
        make_parent_dirs(path);
        // The sheet is a temporary, released at the end of the statement, so one map's pixels are
        // gone before the next are drawn.
        write_png(path, tiles::build_sheet(o.theme));
    }
}

}  // namespace assetgen
