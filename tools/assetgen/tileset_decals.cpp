// The decals of every theme: ground details drawn under everything that stands.
#include <algorithm>
#include <cmath>

#include "tileset_draw.h"

namespace assetgen::tiles {

// Each decal owns one tile and put() drops pixels outside it, so shapes may overrun an edge
// without touching a neighbour, and the order of the blocks does not matter. Randomness comes from
// hashing fixed numbers, so changing a seed or loop index changes the art, while repeated runs
// give the same sheet.
void draw_decals(Pixels& sheet, const ThemeDef& d) {
    int T = d.T;
    Theme th = d.theme;
    auto D = [&](int i) { return tile_at(sheet, T, kDecal + i); };
    float t = float(T);
    // Binding to a const reference keeps the temporary ramps alive for the whole function.
    const auto& [bark, stone, wood, metal, leafy] = Prop_ramps(th);
    for (int i = 0; i < 4; ++i) {  // 0-3 tufts / cracks
        Img im = D(i);
        if (th == Theme::Bunker) {
            // The crack starts at a random column of the top row and walks down. About a fifth of
            // its pixels are left out, and on about 40% of rows it steps one pixel sideways,
            // ending early if it leaves the tile.
            int x = int(rnd(i, 1, 740) * T), y = 0;
            for (; y < T; ++y) {
                if (rnd(x, y, 741 + i) < 0.8f) im.put(x, y, kNight);
                if (rnd(x, y, 742) < 0.4f) x += rnd(x, y, 743) < 0.5f ? -1 : 1;
                if (x < 0 || x >= T) break;
            }
        } else
            for (int k = 0; k < 5 + i; ++k) {
                // The root lies within 1 to T-2 across and 3 to T-2 down. Blades grow upwards, so
                // a long one near the top is simply clipped.
                int x = int(rnd(k, i, 744) * (T - 2)) + 1, y = int(rnd(k, i, 745) * (T - 4)) + 3;
                int len = 2 + int(rnd(k, i, 746) * T / 5);
                // Past the middle the blade shifts one pixel, left or right by turns, so it seems
                // to bend. With len 5, pixels 3 and 4 are shifted and pixel 4 takes the brightest
                // shade.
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
                    // For T = 32 the hazard band covers rows 10 to 20, and (x + y) / 4 turns it
                    // into diagonal stripes 4 pixels wide when measured along a row. The guide
                    // line covers rows 14 to 16.
                    bool paint = i == 4 ? (y >= T / 3 && y < T * 2 / 3 && ((x + y) / 4) % 2)
                                        : (y >= T / 2 - 2 && y < T / 2 + 1);
                    // About 12% of the paint is missing as wear. In the hazard band those holes
                    // turn to ink like the dark stripes; on the guide line they stay untouched.
                    if (paint && rnd(x, y, 752 + i) > 0.12f)
                        im.put(x, y, i == 4 ? kGold : kAmber);
                    else if (i == 4 && y >= T / 3 && y < T * 2 / 3)
                        im.put(x, y, kInk);
                }
            // The bunker paint replaces the flowers, so the code below must not run on the same
            // tile.
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            // The 2-pixel margin leaves room for petals on three sides and the leaf below; the
            // centre is drawn last.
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
        // The centre varies between 0.4 and 0.6 of the tile, and the radius is about 5 pixels for
        // decal 8 and 3.5 for decal 9 when T = 32.
        float cx = t * (0.4f + 0.2f * rnd(i, 1, 770)), cy = t * (0.4f + 0.2f * rnd(i, 2, 770));
        float rad = t * (i == 8 ? 0.16f : 0.11f);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                float r = std::sqrt(dx * dx + dy * dy);
                float n = pnoise(x, y, T, 4, 772 + i);
                // Noise moves the edge between 0.7 and 1.5 times rad. The dark core ends at 0.6,
                // below that minimum, so it is always whole and surrounded by the lighter colour.
                if (r < rad * (0.7f + 0.8f * n)) im.put(x, y, r < rad * 0.6f ? kBloodDark : kBlood);
            }
        for (int k = 0; k < 5; ++k) {
            // Droplets land 1.3 to 2.5 radii out, near or beyond the ragged edge. 6.283 is a full
            // turn in radians.
            float a = rnd(k, i, 773) * 6.283f, reach = rad * (1.3f + 1.2f * rnd(k, i, 774));
            int x = int(cx + std::cos(a) * reach), y = int(cy + std::sin(a) * reach);
            im.put(x, y, kBlood);
            // Small tiles keep single-pixel droplets, since a second pixel would look too heavy
            // there.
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
            // The eye sockets go on after the blob, which would otherwise cover them. At T = 32
            // they sit at x 11 and 14 on row 14.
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
        // Noise varies the limit on the squared distance from 0.75 to 1.2, so the puddle reaches
        // at most about 0.44 of the tile sideways from its centre and never touches the tile
        // border.
        auto in = [&](int x, int y) {
            float dx = (x + 0.5f - t * 0.5f) / (t * 0.4f), dy = (y + 0.5f - t * 0.5f) / (t * 0.26f);
            return dx * dx + dy * dy < 0.75f + 0.45f * pnoise(x, y, T, 4, 800);
        };
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                if (!in(x, y)) continue;
                uint32_t c = kDeepBlue;
                // A pixel whose upper neighbour is dry is the shaded near side of the bank; one
                // whose lower neighbour is dry catches light. The upper test wins where the water
                // is one pixel high.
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
                // The sine makes one whole wave across the tile, so the cable leaves at about the
                // height it entered and copies placed side by side join up.
                int y = int(t * 0.5f + std::sin(x * 6.283f / t) * t * 0.2f);
                im.put(x, y, kInk);
                im.put(x, y + 1, kSlate);
            }
        } else {
            // A minimum height of 3 leaves one row of wood between the two outline rows; T = 16
            // would otherwise give only 2.
            blob(im, rect_shape(T / 8, T / 3, T * 3 / 4, std::max(3, T / 6)), wood);
            blob(im, rect_shape(T / 4, T * 2 / 3, T / 2, std::max(3, T / 7)), wood);
        }
    }
    {  // 14 spawn hole: a grave / a blast hatch / a burrow
        Img im = D(14);
        if (th == Theme::Bunker) {
            blob(im, ellipse(t * 0.5f, t * 0.5f, t * 0.42f, t * 0.42f), metal);
            // Drawn over the metal disc, leaving a ring of it visible around the dark opening.
            blob(im, ellipse(t * 0.5f, t * 0.5f, t * 0.3f, t * 0.3f), {kInk, kNight, kSlate, kIron},
                 kInk);
            for (int k = -T / 4; k <= T / 4; ++k) im.put(T / 2 + k, T / 2, kIron);
        } else {
            for (int y = 0; y < T; ++y)
                for (int x = 0; x < T; ++x) {
                    // The pit's edge varies from 0.55 to 0.95 in squared distance. Both dark bands
                    // end at 0.5 or less, so they are unbroken and only the earth-coloured rim is
                    // ragged.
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
                // Truncation keeps the wave within one pixel of the middle row.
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
                // Twigs may start anywhere and are clipped at the border. Integer division in j /
                // 2 moves them one row for every two columns, downwards for odd k and upwards for
                // even k.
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
                // Noise shifts the distance by at most 0.15 either way, which roughens all three
                // rings together.
                float e = dx * dx + dy * dy + 0.3f * (pnoise(x, y, T, 4, 870) - 0.5f);
                // The upper half takes darker tones than the lower in the bowl, so the hollow
                // reads as lit from above. The outermost ring is only scattered pixels, letting
                // the ground show through.
                if (e < 0.35f)
                    im.put(x, y, dy < 0 ? kNight : kSlate);
                else if (e < 0.6f)
                    im.put(x, y, dy < 0 ? kSlate : with_alpha(kInk, 0x80));
                else if (e < 0.9f && rnd(x, y, 871) < 0.4f)
                    im.put(x, y, with_alpha(kInk, 0x60));
            }
    }
    for (int k = 0; k < 2; ++k) {  // 18-19 tyre tracks, east-west and north-south
        Img im = D(18 + k);
        for (int a = 0; a < T; ++a)
            for (int lane : {T / 4, T * 3 / 4})
                for (int wdt = -1; wdt <= 0; ++wdt) {
                    // Every second pair of pixels loses about 30% of its marks. The test ignores
                    // wdt, so a gap cuts across the full two-pixel width of a track.
                    if ((a / 2) % 2 && rnd(a, lane, 880 + k) < 0.3f) continue;
                    int u = a, v = lane + wdt + int(std::sin(a * 0.2f) * 0.8f);
                    uint32_t c = with_alpha(kInk, 0x50);
                    // Swapping the coordinates turns the same pattern from horizontal to vertical.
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
                // The chance of a mark falls with distance, from 85% at the centre to 45% at r =
                // 0.4, so the scorch thins out before its noisy edge.
                if (r < 0.35f + 0.15f * pnoise(x, y, T, 4, 820) && rnd(x, y, 821) < 0.85f - r)
                    im.put(x, y, with_alpha(kInk, 0xa0));
            }
    }
}

}  // namespace assetgen::tiles
