// The 1x1 props of every theme: blocking pieces the maps place on single tiles.
#include <algorithm>
#include <cmath>

#include "tileset_draw.h"

namespace assetgen::tiles {

// Fills sixteen tiles from kProp on, one slot per prop: a slot keeps its number in all themes
// while th picks its picture and colours. Where a prop has a shadow it goes first, then the
// shapes, then single pixels, because later paint covers earlier paint and some details read back
// the colours that blob left.
void draw_props(Pixels& sheet, const ThemeDef& d) {
    int T = d.T;
    Theme th = d.theme;
    // P returns a view onto the sheet, so calling put on the temporary changes the sheet itself.
    auto P = [&](int i) { return tile_at(sheet, T, kProp + i); };
    float t = float(T);
    // The names bind by position to the fields of the returned struct, so reordering those fields
    // would swap colours here without a compile error.
    const auto& [bark, stone, wood, metal, leafy] = Prop_ramps(th);
    // 0 trunk, 1-2 big trunk halves
    soft_shadow(P(0), t * 0.55f, t * 0.75f, t * 0.42f, t * 0.2f);
    blob(P(0), ellipse(t * 0.5f, t * 0.55f, t * 0.26f, t * 0.3f), bark);
    for (int k = 1; k <= 2; ++k) {
        Img im = P(k);
        // Tile 1 centres the trunk on its right edge and tile 2 on its left edge, so side by side
        // they show one trunk. At T = 32 the shape spans 16 to 48 in tile 1 and -16 to 16 in tile
        // 2.
        float cx = k == 1 ? t : 0.f;
        soft_shadow(im, cx + t * 0.05f, t * 0.75f, t * 0.8f, t * 0.22f);
        blob(im, ellipse(cx, t * 0.55f, t * 0.5f, t * 0.36f), bark);
        // Grain replaces pixels of the mid tone alone, so it has to follow blob and leaves the
        // other tones as they are. Row 0 gets x = 0, 5, 10 and row 1 gets x = 3, 8, 13.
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
    // The box covers pixels 1 to T - 3, so T - 2 - i mirrors i inside it; at T = 16 both diagonals
    // run between 2 and 12.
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
        // A half disc of radius 0.3 t (0.09 is its square) sits on a slab of half width 0.3 t, so
        // the curve meets the straight sides flush at y = top.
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
    // The cut face sits above the stump's centre: 0.08 t of bark shows over it and 0.16 t below,
    // which makes the top look tilted toward the viewer.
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
        // The rail starts one pixel before the tile and ends one past it, so its end caps fall
        // outside and neighbouring pieces join without a line between them.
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
                // Steps of 60 degrees: three bars through the centre make six arms.
                float a = k * 1.047f;
                float dx = std::cos(a) * t * 0.38f, dy = std::sin(a) * t * 0.38f;
                // u is the position along the bar, -1 and 1 at its ends, and q is what remains at
                // right angles to it. The limit of 0.006 t squared is a half thickness of about
                // 0.077 t, or 2.5 pixels at T = 32.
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
}

}  // namespace assetgen::tiles
