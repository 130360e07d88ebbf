// Weapons, pickups, perk icons and hearts, the extractor, HUD slot frames and the window icon.
#include "items.h"

#include <cmath>
#include <map>

#include "draw.h"
#include "icon.h"
#include "palette.h"

namespace assetgen {
namespace {

// Material grids: a letter names a material; each pixel is shaded by where the light falls
// (lit where nothing is above it, dark where nothing is below), then the whole is outlined.
struct Material {
    // The table below fills these three by position, dark first, so reordering the fields would
    // turn every material's shading upside down.
    uint32_t dark, mid, light;
};
// No letter appears both here and in kDirect, and case matters: 'w' is dark wood, 'W' light wood.
// Grip polymer repeats kNight for dark and mid, so only its top edge stands out.
const std::map<char, Material> kMaterials = {
    {'k', {kNight, kSlate, kIron}},    // blued steel, black polymer
    {'p', {kNight, kNight, kSlate}},   // grip polymer
    {'s', {kIron, kSteel, kAsh}},      // bright steel
    {'w', {kUmber, kBark, kLeather}},  // dark wood
    {'W', {kBark, kLeather, kTan}},    // light wood
    {'o', {kOliveDark, kOlive, kOliveLight}},
    {'g', {kRust, kAmber, kGold}},    // brass, amber plastic
    {'t', {kUmber, kLeather, kTan}},  // tan polymer
};
// Letters that bypass shading: the pixel gets exactly this colour wherever it sits in the grid.
const std::map<char, uint32_t> kDirect = {
    {'x', kInk}, {'h', kWhite}, {'r', kRed}, {'R', kScarlet}, {'G', kGlowLight}, {'y', kGold},
};

// Builds a gun image from text rows. The canvas is the widest row plus two by the row count plus
// two, which leaves a one-pixel border for the outline; the glock's 8 rows of 15 letters give 17
// by 10. The outline must come last, once every letter is painted.
Pixels material_grid(const std::vector<std::string>& rows) {
    const int h = int(rows.size());
    int w = 0;
    for (auto& r : rows) w = std::max(w, int(r.size()));
    // Answers a blank for anything outside the grid, including past the end of a short row. Rows
    // may therefore differ in length, and pixels on the grid's border count as exposed without
    // special cases.
    auto at = [&](int x, int y) -> char {
        if (y < 0 || y >= h || x < 0 || x >= int(rows[y].size())) return ' ';
        return rows[y][x];
    };
    Pixels out(w + 2, h + 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            char c = at(x, y);
            if (auto d = kDirect.find(c); d != kDirect.end()) {
                out.at(x + 1, y + 1) = d->second;
                continue;
            }
            auto m = kMaterials.find(c);
            // Spaces and '.' are in neither table, so they stay unpainted. The dot only makes the
            // gap beside a trigger visible in the source; to its neighbours it counts as a
            // different letter, just as a space does.
            if (m == kMaterials.end()) continue;
            // Only the letters directly above and below count, and a change of material is an edge
            // too; side neighbours are ignored. In the glock's first column the letters k, k, p, p
            // come out as kIron (light), kNight (dark), kSlate (light) and kNight (dark). The top
            // test wins, so a band one pixel high is entirely light.
            bool top = at(x, y - 1) != c, bottom = at(x, y + 1) != c;
            uint32_t col = top ? m->second.light : bottom ? m->second.dark : m->second.mid;
            out.at(x + 1, y + 1) = col;
        }
    outline(out, kInk);
    return out;
}

// --- Guns, muzzle to the right --------------------------------------------------------------

Pixels glock() {
    return material_grid({
        "kkkkkkkkkkkkkks",
        "kxkxkkkkkkkkkk ",
        "ppppppppppppp  ",
        "ppppp x p      ",
        " pppppppp      ",
        " pppp          ",
        " pppp          ",
        "  ppp          ",
    });
}

// The three upper rows of 's' step through the whole bright steel ramp: kAsh on top, kSteel in the
// middle, kIron where the black frame begins. The single 'h' is a fixed glint that ignores this
// shading.
Pixels deagle() {
    return material_grid({
        " hssssssssssssss",
        "sxsxssssssssssss",
        "ssssssssssssssss",
        "kkkkkkkkkkkkkkk ",
        "pppp x k        ",
        "pppppkkk        ",
        "pppp            ",
        "pppp            ",
        " ppp            ",
    });
}

// The magazine is three rows of 's' under the grip, so it shades from top to bottom as light, mid
// and dark.
Pixels uzi() {
    return material_grid({
        "  k         k     ",
        " kkkkkkkkkkkkkk   ",
        "kkkkkkkkkkkkkkkkss",
        "kkkkkkkkkkkkkkk   ",
        "ss    ppx.k       ",
        "s     pppkk       ",
        "      sss         ",
        "      sss         ",
        "      sss         ",
    });
}

// The magazine moves one column right per row. A pixel with steel above but none below turns dark,
// and its right neighbour, with nothing above, turns light, which gives the slanted shape a lit
// front and a shadowed back.
Pixels mp5() {
    return material_grid({
        "          k      kk    ",
        "kkk  kkkkkkkkkkkkkkk   ",
        "kkkkkkkkkkkkkkkkkkkkkss",
        "kkk  kkkkkkkkpppppkk   ",
        "kk    ppx.k ss         ",
        "k     pppkk  ss        ",
        "      ppp     ss       ",
        "               s       ",
    });
}

// The amber band is a single row, so all of it takes the light tone, kGold. The black row beneath
// is lit as well, because the letter above it differs.
Pixels p90() {
    return material_grid({
        "    gggggggggggg     ",
        "  kkkkkkkkkkkkkkkkk  ",
        " kkkkkkkkkkkkkkkkkkss",
        "kkkkkkkkkkkkkkkkkkk  ",
        "kkkkkk  kkkx. kkk    ",
        "kkkkkkkkkkkkkkkk     ",
        " kkkk                ",
    });
}

Pixels m4() {
    return material_grid({
        "         kkkkkk       k    ",
        "kkkk    kkkkkkkkkkkkkkk    ",
        "kkkkkkkkkkkkkkkkkkkkkkkksss",
        "kkkk    kkkkkkkkpppppkk    ",
        "kkkk   ppx.ksss ppppp      ",
        "kk     ppp  sss            ",
        "       pp    ss            ",
    });
}

// The stock uses 'w' and the fore-end 'W', so the two wooden parts get different ramps.
Pixels ak47() {
    return material_grid({
        "                  s       s ",
        "www      sssssssssss      s ",
        "wwwwwwsssssssssssWWWWWWsssss",
        "wwwwwwwssssssssssWWWWWW     ",
        " wwwwww wwx. ss             ",
        "   wwww  www  ss            ",
        "         www   ss           ",
        "                ss          ",
        "                 s          ",
    });
}

// The alternating 'x' and 'k' letters also shape the row below them: a 'k' under an 'x' is lit,
// while one under another 'k' keeps the mid tone, so the holes get a dotted highlight.
Pixels spas12() {
    return material_grid({
        "sssssss                    ",
        "s    sskkkkkkkxkxkxkxkxkkk ",
        "s     kkkkkkkkkkkkkkkkkkkkk",
        "sssssskkkkkkkkkkkkkkkkkkkk ",
        "       ppx.kk pppppppp     ",
        "       pppkkk pppppppp     ",
        "       ppp                 ",
    });
}

// The second barrel row is dark only where wood lies beneath it. Column 15 has 'W' below and
// becomes kIron, while column 10 has more steel below and stays kSteel.
Pixels remington() {
    return material_grid({
        "          ssssssssssssssssss",
        "WWWW      ssssssssssssssssss",
        "WWWWWWWWWWsssssWWWWWWWWsssss",
        "WWWWWWWWWWx. s WWWWWWWW     ",
        " WWWW  WWW  s               ",
        "        WWW                 ",
    });
}

// --- Pickups ----------------------------------------------------------------------------------

// The shared green glow of every dropped item: a halo ring, motes and a glowing rim.
Pixels with_pickup_glow(const Pixels& icon) {
    Pixels out(32, 32);
    fill_ellipse(out, 16, 16, 15, 15, kGlowDark, true);
    // Steps of 4 degrees put 90 points on a circle about 89 pixels round, so the ring closes
    // without visible gaps. A larger radius would need a finer step.
    for (int a = 0; a < 360; a += 4) {
        double r = a * M_PI / 180;
        out.set(int(16 + 14.2 * std::cos(r)), int(16 + 14.2 * std::sin(r)), kGlow);
    }
    const int motes[][2] = {{4, 9}, {27, 6}, {28, 22}, {5, 25}, {16, 1}, {15, 30}};
    for (auto& m : motes) {
        out.set(m[0], m[1], kGlowPale);
        out.set(m[0] + 1, m[1], kGlowLight);
        out.set(m[0], m[1] + 1, kGlowLight);
    }
    // The outlines modify the image they are given, so they work on a copy. Ink goes first and the
    // glow second, which leaves the glow outside the ink; the size is read afterwards so that the
    // centring matches what is drawn.
    Pixels body = icon;
    outline(body, kInk);
    outline(body, kGlowLight, true);
    blit(out, body, (32 - body.w) / 2, (32 - body.h) / 2);
    return out;
}

Pixels skull_icon() {
    // These letters belong to this drawing alone: 'w' is white here but dark wood in the gun
    // grids, and 'a' is kAsh here but kGold in the perk symbols.
    const std::map<char, uint32_t> c = {{'b', kBone},     {'w', kWhite}, {'a', kAsh},
                                        {'x', kInk},      {'r', kRed},   {'R', kScarlet},
                                        {'d', kBloodDark}};
    return from_grid(
        {
            "   bbbbbbb    ",
            "  bwwbbbbbb   ",
            " bwbbbbbbbba  ",
            " bbbbbbbbbba  ",
            " bxxxbbbxxxa  ",
            " bxRxbbbxRxa  ",
            " bxxxbabxxxa  ",
            " abbbbxbbbaa  ",
            "  abbxbxbba   ",
            "   bbbbbba r  ",
            "   bxbxbxa rr ",
            "   abababa rr ",
            "    r   r   r ",
            "    r       d ",
        },
        c);
}

Pixels ammo_icon() {
    Pixels p(18, 16);
    // A green ammunition can with brass rounds standing out of it.
    for (int i = 0; i < 4; ++i) {
        // The rounds start at columns 3, 6, 9 and 12, each two pixels wide with a one-pixel gap.
        // The rust line comes after the amber fill because it darkens the right half of each
        // round.
        int x = 3 + i * 3;
        fill_rect(p, x, 1, 2, 5, kAmber);
        p.set(x, 1, kGold);
        p.set(x, 2, kCream);
        fill_rect(p, x, 0, 2, 1, kRust);
        vline(p, x + 1, 2, 5, kRust);
    }
    // The can starts at row 6, right below the last row of the rounds, so they seem to stand in
    // it.
    shaded_box(p, 1, 6, 16, 9, {kOliveDark, kOlive, kOliveLight, kKhaki}, 1);
    fill_rect(p, 6, 9, 6, 3, kKhaki);
    fill_rect(p, 7, 10, 4, 1, kOliveDark);
    hline(p, 1, 16, 7, kKhaki);
    return p;
}

Pixels shield_icon() {
    Pixels p(16, 18);
    for (int y = 0; y < 18; ++y) {
        // Half the shield's width: constant down to row 9, then narrowing along a square root
        // curve. Row 14 gives 7.5 * sqrt(0.5), about 5.3, and row 17, the last, about 2.7. The max
        // keeps the root's argument from going negative if the height is ever raised.
        double half = y < 10 ? 7.5 : 7.5 * std::sqrt(std::max(0.0, 1.0 - (y - 10) / 8.0));
        for (int x = 0; x < 16; ++x) {
            // Measures from the pixel's centre, so columns 0 and 15 lie at -7.5 and 7.5 and the
            // two halves mirror each other. On the straight part the border test catches distances
            // above 6, which makes the rim two pixels wide on each side.
            double dx = x + 0.5 - 8;
            if (std::abs(dx) > half) continue;
            uint32_t col = dx < 0 ? kSky : kBlue;
            if (std::abs(dx) > half - 1.5) col = kAsh;
            p.set(x, y, col);
        }
    }
    // A star on the boss of the shield.
    const int star[][2] = {{8, 4},  {7, 5},   {8, 5},  {9, 5},  {5, 7}, {6, 7},  {7, 7},
                           {8, 7},  {9, 7},   {10, 7}, {11, 7}, {6, 8}, {7, 8},  {8, 8},
                           {9, 8},  {10, 8},  {7, 9},  {8, 9},  {9, 9}, {6, 10}, {7, 10},
                           {9, 10}, {10, 10}, {6, 11}, {10, 11}};
    for (auto& s : star) p.set(s[0], s[1], kWhite);
    hline(p, 2, 6, 1, kWhite);
    return p;
}

Pixels bomb_icon() {
    Pixels p(18, 18);
    shaded_ellipse(p, 9, 10.5, 7, 7, {kNight, kSlate, kIron, kSteel});
    // Hazard trefoil.
    for (int k = 0; k < 3; ++k) {
        // Each blade spans 60 degrees. The first runs from -120 to -60, centred on straight up
        // because y grows downwards; the other two are centred at 30 and 150 degrees, lower right
        // and lower left.
        double a0 = (k * 120 - 90 - 30) * M_PI / 180;
        // Both steps move less than a pixel, at most about 0.28 along the arc and 0.4 outwards, so
        // the blades fill without holes. Starting at radius 2 keeps them apart from the centre dot
        // of radius 1.2.
        for (double a = a0; a < a0 + M_PI / 3; a += 0.05)
            for (double r = 2; r < 5.5; r += 0.4)
                p.set(int(9 + r * std::cos(a)), int(10.5 + r * std::sin(a)), kAmber);
    }
    fill_ellipse(p, 9, 10.5, 1.2, 1.2, kAmber);
    fill_rect(p, 7, 2, 4, 2, kSteel);  // fuse cap
    line(p, 10, 1, 13, 0, kTan);
    p.set(14, 0, kGold);
    p.set(15, 1, kOrange);
    p.set(13, 1, kCream);
    p.set(5, 7, kAsh);
    p.set(6, 6, kAsh);
    return p;
}

// --- Perks ------------------------------------------------------------------------------------

struct PerkLook {
    // Also the file name: make_items builds both the icon path and the heart path from it.
    const char* name;
    // Needs four colours, because perk_icon and perk_heart read indices 0 to 3.
    Ramp tint;  // dark to light
};
// The position in this table is the perk's index, and it must match the case numbers in
// perk_symbol. A new row also needs its own case there, or it gets the question mark, and a higher
// loop bound in make_items.
const PerkLook kPerks[] = {
    {"resurrection", {kRust, kAmber, kGold, kCream}},
    {"speed", {kDeepBlue, kBlue, kSky, kIce}},
    {"double_damage", {kBloodDark, kBlood, kRed, kScarlet}},
    {"resistance", {kSlate, kIron, kSteel, kAsh}},
    {"fourth_weapon", {kBark, kRust, kOrange, kAmber}},
    {"mystery", {kPurpleDark, kPurple, kViolet, kLilac}},
};

Pixels perk_symbol(int i) {
    const std::map<char, uint32_t> c = {
        {'a', kGold},  {'A', kCream},  {'d', kRust},    {'w', kWhite}, {'i', kIce}, {'s', kSky},
        {'b', kBlue},  {'r', kRed},    {'R', kScarlet}, {'y', kAmber}, {'m', kAsh}, {'M', kSteel},
        {'l', kLilac}, {'v', kViolet}, {'k', kIron},    {'x', kInk}};
    // The grids differ in size, for example 12 by 15 for the ankh and 10 by 12 for the question
    // mark. That is fine because perk_icon centres each by its own width and height.
    switch (i) {
        case 0:  // an ankh: life again
            return from_grid(
                {
                    "    aaaa    ",
                    "   aAAAaa   ",
                    "  aA    ad  ",
                    "  aA    ad  ",
                    "  aA    ad  ",
                    "   aa  ad   ",
                    "    aaad    ",
                    "aaaaaaaaaaad",
                    "aAAAAAAAAAdd",
                    "adddaaadddd ",
                    "     aAd    ",
                    "     aAd    ",
                    "     aAd    ",
                    "     aAd    ",
                    "    aaadd   ",
                },
                c);
        case 1:  // a lightning bolt
            return from_grid(
                {
                    "       wiis",
                    "      wiis ",
                    "     wiis  ",
                    "    wiis   ",
                    "   wiis    ",
                    "  wiiiiiiis",
                    " wiiiiiiis ",
                    "     iiss  ",
                    "    iiss   ",
                    "   iiss    ",
                    "  iiss     ",
                    "  iss      ",
                    " ss        ",
                    " s         ",
                },
                c);
        case 2:  // two rounds: double damage
            return from_grid(
                {
                    "  RR    RR  ",
                    " RRrr  RRrr ",
                    " RRrr  RRrr ",
                    " RRrr  RRrr ",
                    " AAay  AAay ",
                    " Aaay  Aaay ",
                    " Aaay  Aaay ",
                    " Aaay  Aaay ",
                    " Aaay  Aaay ",
                    " Aaay  Aaay ",
                    " dddd  dddd ",
                    " aaay  aaay ",
                },
                c);
        case 3:  // a plated shield
            return from_grid(
                {
                    "mmmmmmmmmmmm",
                    "mMMMMMkMMMMk",
                    "mMwMMMkMMwMk",
                    "mMMMMMkMMMMk",
                    "mMMMMMkMMMMk",
                    "mkkkkkkkkkkk",
                    "mMMMMMkMMMMk",
                    "mMMMMMkMMMMk",
                    " mMMMMkMMMk ",
                    " mMMMMkMMMk ",
                    "  mMMMkMMk  ",
                    "   mMMkMk   ",
                    "    mMkk    ",
                    "     mk     ",
                },
                c);
        case 4:  // a fourth slot: three bars and a new golden one
            return from_grid(
                {
                    "mmmmmmmm        ",
                    "MMMMMMMk        ",
                    "                ",
                    "mmmmmmmm        ",
                    "MMMMMMMk        ",
                    "                ",
                    "mmmmmmmm    aa  ",
                    "MMMMMMMk    aa  ",
                    "            aa  ",
                    "AAAAAAAa aaaaaaa",
                    "aaaaaaad aaaaaaa",
                    "            aa  ",
                    "            aa  ",
                    "            aa  ",
                },
                c);
        default:  // a question mark
            return from_grid(
                {
                    "  llllll  ",
                    " llvvvvll ",
                    "llv    vll",
                    "lv     vll",
                    "       vll",
                    "      vll ",
                    "     vll  ",
                    "    vll   ",
                    "    vll   ",
                    "          ",
                    "    lll   ",
                    "    vll   ",
                },
                c);
    }
}

// The index must be 0 to 5, since it is used on kPerks unchecked. The medal is a stack of
// shrinking discs, each leaving a ring of the one before: ink at radius 14.5, tint at 13.5, then
// the dark field from 11 inwards. Drawing them in another order would hide the rings.
Pixels perk_icon(int i) {
    const Ramp& t = kPerks[i].tint;
    Pixels p(32, 32);
    // A round medal: dark rim, tinted field, light upper bevel.
    fill_ellipse(p, 16, 16, 14.5, 14.5, kInk);
    // The middle tint is used twice and the lightest is left out, so the three glints set at the
    // end, which lie on this band at the upper left, stand out from it.
    shaded_ellipse(p, 16, 16, 13.5, 13.5, {t[0], t[1], t[1], t[2]}, -0.05);
    fill_ellipse(p, 16, 16, 11, 11, kNight);
    fill_ellipse(p, 16, 16.5, 10.5, 10.5, kSlate, true);
    Pixels sym = perk_symbol(i);
    outline(sym, kInk, true);
    blit(p, sym, (32 - sym.w) / 2, (32 - sym.h) / 2 + 1);
    p.set(9, 6, t[3]);
    p.set(10, 5, t[3]);
    p.set(8, 7, t[3]);
    return p;
}

// Paints from back to front, with later shapes covering earlier ones where they overlap: vessels,
// lobes, tapered body, veins, glints. The index has the same 0 to 5 limit as in perk_icon.
Pixels perk_heart(int i) {
    const Ramp& t = kPerks[i].tint;
    Pixels heart(32, 32);
    // An anatomical heart: two lobes and a tapered apex, vessels out of the top.
    shaded_limb(heart, 19, 6, 20, 10, 3, {kBloodDark, kBlood, kRed});
    shaded_limb(heart, 13, 7, 11, 4, 2.5, {kBloodDark, kBlood, kRed});
    shaded_limb(heart, 16, 6, 16, 3, 2.5, {kDeepBlue, kBlue, kBlue});
    shaded_ellipse(heart, 12.5, 14, 6, 5.5, t);
    shaded_ellipse(heart, 19.5, 14.5, 6, 6, t);
    for (int y = 15; y < 28; ++y) {
        // The body narrows slowly at first and quickly near the tip. Row 15 has a half width of
        // 10.8 and covers columns 5 to 27; row 27 has about 1.3 and covers columns 15 to 17.
        double k = (y - 15) / 13.0, half = 10.8 * (1.0 - std::pow(k, 1.6));
        for (int x = int(std::lround(16 - half)); x <= int(std::lround(16 + half)); ++x) {
            // Position across the row, from about -1 at the left edge to 1 at the right. The added
            // 0.5 keeps the divisor well above zero near the tip.
            double side = (x - 16) / (half + 0.5);
            // Light comes from the upper left. In row 15 columns up to 9 are light, 10 to 19 mid
            // and 20 onwards dark. The light tone ends after row 21, and from row 25 the whole tip
            // is dark.
            heart.set(x, y, side < -0.55 && k < 0.5 ? t[2] : side > 0.35 || k > 0.75 ? t[0] : t[1]);
        }
    }
    // Veins.
    line(heart, 15, 10, 14, 15, t[0]);
    line(heart, 14, 15, 16, 21, t[0]);
    line(heart, 16, 21, 15, 24, t[0]);
    line(heart, 14, 15, 11, 18, t[0]);
    heart.set(10, 11, t[3]);
    heart.set(11, 10, kWhite);
    heart.set(11, 11, t[3]);
    outline(heart, kInk);
    // Pulsing glow: a dotted ring in the perk's light tone.
    Pixels out(32, 32);
    // Thirty angles with two dots each. The inner dot is turned by 0.1 radian, nearly half a step,
    // so the two rings interleave. The outer radius of 15 reaches column 31, the last one on the
    // canvas.
    for (int a = 0; a < 360; a += 12) {
        double r = a * M_PI / 180;
        out.set(int(16 + 15 * std::cos(r)), int(16 + 14.5 * std::sin(r)), t[2]);
        out.set(int(16 + 13.5 * std::cos(r + 0.1)), int(16 + 13 * std::sin(r + 0.1)), t[1]);
    }
    Pixels halo = heart;
    outline(halo, t[3], true);
    blit(out, halo, 0, 0);
    return out;
}

// --- Tool and HUD -----------------------------------------------------------------------------

Pixels extractor() {
    Pixels p(28, 28);
    // A heavy syringe-gun lying diagonally: needle bottom left, plunger top right.
    shaded_limb(p, 2, 25, 8, 19, 1.2, {kAsh, kWhite});
    shaded_limb(p, 7, 20, 10, 17, 3, {kIron, kSteel, kAsh});
    shaded_limb(p, 9.5, 17.5, 18.5, 8.5, 7, {kSlate, kIron, kSteel, kAsh});
    // Drawn over the barrel with its ends moved in by one pixel and a smaller thickness, so a
    // metal frame stays visible around it. It has to follow the barrel, or it would be covered.
    shaded_limb(p, 10.5, 16.5, 17.5, 9.5, 4, {kBlood, kRed, kScarlet, kPink});  // the vial
    line(p, 11, 14, 15, 10, kPink);
    shaded_limb(p, 18, 9, 22, 5, 2, {kIron, kSteel});
    shaded_limb(p, 21, 3, 25, 7, 2.5, {kRust, kAmber, kGold});       // handle
    shaded_limb(p, 14, 19, 19, 24, 2.5, {kUmber, kBark, kLeather});  // grip
    outline(p, kInk);
    // Added after the ink outline so that the gold lies outside it; alpha 170 of 255 makes it
    // about two thirds opaque.
    outline(p, with_alpha(kGold, 170), true);
    return p;
}

// Draws a 44 by 44 frame: one pixel of ink, a three-pixel metal bevel, then a translucent field
// from 4 to 39. The accent must have four colours, though only indices 2 and 3 are read.
Pixels hud_slot(const Ramp& accent) {
    Pixels p(44, 44);
    fill_rect(p, 0, 0, 44, 44, kInk);
    for (int y = 1; y < 43; ++y)
        for (int x = 1; x < 43; ++x) {
            bool edge = x < 4 || y < 4 || x > 39 || y > 39;
            if (edge) {
                // The left and top sides are lit and the right and bottom sides are in shadow. The
                // limits at 40 give the top right and bottom left corners to the shadow side.
                bool lit = (x < 4 && y < 40) || (y < 4 && x < 40);
                p.at(x, y) = lit ? kSteel : kSlate;
                if (x == 1 || y == 1) p.at(x, y) = lit ? kAsh : kIron;
            } else {
                p.at(x, y) = with_alpha(kNight, 190);
            }
        }
    fill_rect(p, 4, 4, 36, 36, with_alpha(kNight, 190));
    // Ink along the top and left inner edges reads as a shadow cast by the lit bevel, which makes
    // the field look sunken.
    hline(p, 4, 39, 4, kInk);
    vline(p, 4, 4, 39, kInk);
    // Corner brackets in the slot's colour, and rivets.
    for (int c = 0; c < 4; ++c) {
        // Bit 0 of c selects right and bit 1 selects bottom. For c = 3 the bracket covers 34 to 37
        // both ways, with its arms on row 37 and column 37 and the bright pixel at (37, 37). Every
        // bracket therefore sits six pixels in from the edges.
        int x = (c & 1) ? 34 : 6, y = (c & 2) ? 34 : 6;
        int sx = (c & 1) ? 1 : 0, sy = (c & 2) ? 1 : 0;
        hline(p, x, x + 3, y + sy * 3, accent[2]);
        vline(p, x + sx * 3, y, y + 3, accent[2]);
        p.set(x + sx * 3, y + sy * 3, accent[3]);
    }
    // Each rivet also shades the pixel diagonally below it, so 41 is the last position that stays
    // on the bevel: its shadow lands on 42, just inside the ink border.
    const int rivets[][2] = {{2, 2}, {41, 2}, {2, 41}, {41, 41}};
    for (auto& r : rivets) {
        p.set(r[0], r[1], kAsh);
        p.set(r[0] + 1, r[1] + 1, kIron);
    }
    return p;
}

}  // namespace

std::vector<std::pair<std::string, Pixels>> make_weapons() {
    return {
        {"handgun/1.png", glock()},
        {"handgun/2.png", deagle()},
        {"smg/31.png", uzi()},
        {"smg/32.png", mp5()},
        {"smg/36.png", p90()},
        {"assault_rifle/37.png", m4()},
        {"assault_rifle/38.png", ak47()},
        {"shotgun/5.png", spas12()},
        {"shotgun/6.png", remington()},
    };
}

std::vector<std::pair<std::string, Pixels>> make_items() {
    std::vector<std::pair<std::string, Pixels>> v;
    v.push_back({"bonus/carnage.png", with_pickup_glow(skull_icon())});
    v.push_back({"bonus/full_ammo.png", with_pickup_glow(ammo_icon())});
    v.push_back({"bonus/invicible.png", with_pickup_glow(shield_icon())});
    v.push_back({"bonus/annihilation.png", with_pickup_glow(bomb_icon())});
    // The bound equals the number of rows in kPerks and has to change with it. Index 1, for
    // instance, yields perks/speed.png and perks/h_speed.png.
    for (int i = 0; i < 6; ++i) {
        std::string n = kPerks[i].name;
        v.push_back({"perks/" + n + ".png", perk_icon(i)});
        v.push_back({"perks/h_" + n + ".png", perk_heart(i)});
    }
    v.push_back({"perks/extractor.png", extractor()});
    v.push_back({"hud/tool_slot.png", hud_slot({kRust, kOrange, kAmber, kGold})});
    v.push_back({"hud/perks_slot.png", hud_slot({kPurpleDark, kPurple, kViolet, kLilac})});
    return v;
}

Pixels make_window_icon() {
    // Draws at 32 and enlarges by 2, so the icon keeps the coarse pixels of the small drawing.
    return scale_nearest(draw_window_icon(32), 2);
}

}  // namespace assetgen
