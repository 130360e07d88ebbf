// The overhead tiles of every theme (pipes, beams, vines, lamps, roofs), drawn above sprites.
#include <algorithm>
#include <cmath>

#include "tileset_draw.h"

namespace assetgen::tiles {

// Draws 16 tiles in slot order, later shapes covering earlier ones within a tile. Pieces meant to
// continue into the next tile are drawn past the border and clipped by put(). The broken roof also
// reads pixels back, so it counts on its tile being transparent beforehand.
void draw_overhead(Pixels& sheet, const ThemeDef& d) {
    int T = d.T;
    Theme th = d.theme;
    auto O = [&](int i) { return tile_at(sheet, T, kOver + i); };
    float t = float(T);
    const auto& [bark, stone, wood, metal, leafy] = Prop_ramps(th);
    {  // 0 pipe horizontal, 1 pipe vertical, 2 pipe joint
        // Half the pipe's width: T = 32 gives 6, so the pipe covers 12 pixels.
        int pr = T / 5;
        for (int i = 0; i < 3; ++i) {
            Img im = O(i);
            // The joint, i = 2, is the only one with both directions set.
            bool h = i != 1, v = i != 0;
            // Starting 2 pixels before the tile and ending 2 after it keeps blob() from finding an
            // edge at the border, so no outline or end shading interrupts a run of pipes.
            if (h) blob(im, rect_shape(-2, T / 2 - pr, T + 4, 2 * pr), metal, kInk);
            if (v) blob(im, rect_shape(T / 2 - pr, -2, 2 * pr, T + 4), metal, kInk);
            // The collar is 2 pixels wider than the pipes on each side and hides the outlines left
            // where they cross.
            if (i == 2)
                blob(im, rect_shape(T / 2 - pr - 2, T / 2 - pr - 2, 2 * pr + 4, 2 * pr + 4),
                     {kRust, kOrange, kAmber, kGold});
        }
        // 3 beam horizontal, 4 beam vertical
        Ramp beam = th == Theme::Bunker ? Ramp{kSlate, kIron, kSteel, kAsh} : wood;
        // The same overrun as the pipes lets beams run on from tile to tile.
        blob(O(3), rect_shape(-2, T / 3, T + 4, T / 3), beam, kInk);
        blob(O(4), rect_shape(T / 3, -2, T / 3, T + 4), beam, kInk);
        // 5 hanging vines / leaves fringe
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (pnoise(x, y, T, 4, 830) > 0.55f && rnd(x, 0, 831) < 0.7f - float(y) / T * 0.5f)
                    O(5).put(x, y, (x + y) % 3 ? leafy.mid : leafy.light);
        // 6 lamp shade
        blob(O(6), ellipse(t * 0.5f, t * 0.5f, t * 0.22f, t * 0.22f), metal, kInk);
        // The glowing centre must follow the shade, which would cover it; its amber outline
        // replaces ink to keep it bright.
        blob(O(6), ellipse(t * 0.5f, t * 0.5f, t * 0.1f, t * 0.1f), {kAmber, kGold, kCream, kCream},
             kAmber);
        // roofs: 7-9 lit slope (left edge, middle, right edge), 10 eave, 11 ridge,
        // 12-14 shaded slope, 15 a broken eave where the roof fell in
        Ramp roof = th == Theme::Village ? Ramp{kBlood, kRust, kOrange, kAmber} : stone;
        Ramp dark_roof{kUmber, kBlood, kRust, kOrange};
        if (th != Theme::Village) dark_roof = {kNight, kSlate, kIron, kSteel};
        // The flags switch on variations in one shared shingle loop, so a new roof piece needs
        // only a table row and a free slot.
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
            // Shingle size, 8 pixels for T = 32; the minimum of 3 leaves room for a light, a
            // middle and a dark row.
            int sh = std::max(3, T / 4);
            for (int y = 0; y < T; ++y) {
                // Odd courses shift by half a shingle, so the joints are staggered like brickwork.
                int row = y / sh, off = row % 2 ? sh / 2 : 0;
                for (int x = 0; x < T; ++x) {
                    // Each column stops at its own noisy depth in the lower half of the tile; the
                    // pixels below it are left unwritten.
                    if (rt.broken && y > T / 2 + int(pnoise(x, 0, T, 4, 840) * T / 2)) continue;
                    int ly = y % sh;
                    uint32_t c = ly == sh - 1 ? r.dark : (ly == 0 ? r.light : r.mid);
                    // From here later tests override earlier ones. The bottom row of each course
                    // is exempt from joints and highlights, so its shadow line stays unbroken.
                    if ((x + off) % sh == 0 && ly != sh - 1) c = r.dark;
                    // Hashing the shingle's column and course, not the pixel, lightens about one
                    // whole block in ten.
                    if (rnd(x / sh, row, rt.slot + 841) < 0.1f && ly != sh - 1) c = r.light;
                    // The ridge replaces the first course with an ink line, a bright cap and a
                    // dark lower row: rows 0, 1 to 6 and 7 when T = 32.
                    if (rt.ridge && y < sh) c = y == 0 ? kInk : (y < sh - 1 ? r.hi : r.dark);
                    if (rt.eave && !rt.broken && y >= T - 2) c = y == T - 1 ? kInk : r.dark;
                    // Side borders come last so the outline runs unbroken through ridge and eave.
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
                            // Without this stop the whole column would be charred.
                            break;
                        }
        }
    }
}

}  // namespace assetgen::tiles
