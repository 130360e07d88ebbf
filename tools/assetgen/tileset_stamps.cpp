// The multi-tile stamps of every theme: the weapon crate, canopies and their shadows, and the
// big props, each drawn by its own function.
#include <algorithm>
#include <array>
#include <cmath>

#include "tileset_draw.h"

namespace assetgen::tiles {
namespace {

// Works from the stamp's own width and height and takes T just to choose the detail scale. The box
// is painted before the seam, bands and silhouette, which lie on top of it in that order.
void weapon_crate(const Img& im, int T) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.85f, W * 0.5f, H * 0.25f);
    Ramp wood{kBark, kLeather, kTan, kSand};
    // Leaves a margin of one pixel left, right and above, and two rows below where the shadow can
    // show.
    auto box = rect_shape(1, 1, W - 2, H - 3);
    blob(im, box, wood);
    // Pixel scale of the details: bands, silhouette and tag are all sized in units of o, so they
    // keep their proportions in both tile sizes.
    int o = T >= 32 ? 2 : 1;
    // lid planks and metal bands
    for (int x = 2; x < W - 2; ++x) {
        im.put(x, H / 2 - 1, kBark);
        if (o > 1) im.put(x, H / 2, kUmber);
    }
    // Subtracting o as well makes the second band the exact mirror of the first. With a width of
    // 64 and o = 2 they cover columns 10 to 11 and 52 to 53.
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
    // Repaints the first row of the tag in the lighter colour, so it has to come after the fill
    // above.
    fill(im, W - W / 6 - 3 * o, 2 * o, 2 * o, 1, kGlowLight);
}

// Stamp slots 0-15 (see tools/tile_layout.json): 0 weapon crate, 1-2 canopies, 3-4 big props,
// 5 overhead piece, 6-7 props, 8 ground decoration, 9-10 canopy shadows, 11-12 second canopies,
// 13 ground marking, 14 long prop, 15 overhead platform; the same positions for every theme.
Img stamp_img(Pixels& sheet, int T, int slot) {
    // The layout counts in tiles, with rows starting at kStampRow; the result is in pixels. The
    // view holds a pointer to the sheet and no pixels of its own, so it must not outlive the
    // sheet, and slot has to be a valid index into kLayout.stamps.
    const Stamp_slot& s = kLayout.stamps[size_t(slot)];
    return Img{&sheet, s.col * T, (kStampRow + s.row) * T, s.w * T, s.h * T};
}

// One silhouette serves both wrecks; truck switches the body ramp and the parts on top. The tyres
// are painted last so that they overlap the body's edge and stay free of rust.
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
        // Ribs every four pixels, kept two pixels inside the cover on each side so its border
        // survives.
        for (int x = W / 10 + 2; x < W / 10 + W * 3 / 5 - 2; x += 4)
            for (int y = H / 4 + 2; y < H * 3 / 4 - 2; ++y) im.put(x, y, kRotDark);
    } else {
        blob(im, rect_shape(W / 3, H / 4, W / 3, H / 2), {kNight, kSlate, kIron, kSteel});
        for (int y = H / 4 + 2; y < H * 3 / 4 - 2; ++y)
            for (int x = W / 3 + 2; x < W * 2 / 3 - 2; ++x)
                if (rnd(x, y, 501) < 0.3f) im.put(x, y, kUmber);
        // Streaks go where the noise is high, on pixels whose low byte, the alpha, is not zero and
        // which are not ink. That keeps them off empty pixels and outlines.
        for (int y = H / 6 + 1; y < H * 5 / 6; ++y)  // rust streaks
            for (int x = W / 16 + 1; x < W - W / 16; ++x)
                if (pnoise(x, y, W, 6, 502) > 0.7f && (im.get(x, y) & 0xff) && im.get(x, y) != kInk)
                    im.put(x, y, kUmber);
    }
    Ramp tyre{kInk, kNight, kSlate, kIron};
    // The tyres are centred at 0.12 and 0.88 of the height while the body runs from a sixth to
    // five sixths, so most of each tyre sticks out.
    for (float fx : {0.22f, 0.78f})
        for (float fy : {0.12f, 0.88f})
            blob(im, ellipse(W * fx, H * fy, W * 0.08f, H * 0.1f), tyre, kInk);
}

// The stone ring is what the smaller water ellipse leaves of the larger one, 0.14 of the width or
// height on each side. The beam is painted last because it crosses both.
void well(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.58f, W * 0.45f, H * 0.42f);
    blob(im, ellipse(W * 0.5f, H * 0.5f, W * 0.42f, H * 0.4f), {kSlate, kIron, kSteel, kAsh});
    blob(im, ellipse(W * 0.5f, H * 0.5f, W * 0.28f, H * 0.26f), {kDeepBlue, kNight, kBlue, kSky});
    // the winch beam
    fill(im, W / 8, H / 2 - 1, W * 3 / 4, 3, kInk);
    // One row inside a bar three rows high, shortened by a pixel at each end, so ink remains all
    // around it.
    fill(im, W / 8 + 1, H / 2, W * 3 / 4 - 2, 1, kTan);
}

// The hazard band comes last, over the bottom eighth of the body. Its test (x + y) / 3 changes
// parity every three pixels along a row and shifts by one per row, which slants the stripes.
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

// Paints from the rim inward, then the pedestal over the water. The algae pass depends on the
// water's colours and has to run between the two.
void fountain(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.58f, W * 0.47f, H * 0.44f);
    blob(im, ellipse(W * 0.5f, H * 0.5f, W * 0.46f, H * 0.44f), {kSlate, kIron, kSteel, kAsh});
    blob(im, ellipse(W * 0.5f, H * 0.5f, W * 0.36f, H * 0.34f), {kDeepBlue, kNight, kBlue, kSky},
         kNight);
    // Recolours about a quarter of the kNight pixels. That colour comes from the water ellipse,
    // both in its ramp and in the argument after it, so changing either also changes where algae
    // can grow.
    for (int y = 0; y < H; ++y)  // algae
        for (int x = 0; x < W; ++x)
            if (im.get(x, y) == kNight && rnd(x, y, 601) < 0.25f) im.put(x, y, kRotDark);
    blob(im, ellipse(W * 0.5f, H * 0.45f, W * 0.12f, H * 0.14f), {kSlate, kIron, kSteel, kAsh});
    blob(im, ellipse(W * 0.47f, H * 0.40f, W * 0.05f, H * 0.05f),
         {kOliveDark, kOlive, kOliveLight, kKhaki});
}

// The parts overlap so that no gap opens between them: the body ends at 0.72 of the width and the
// head starts at 0.67. Moss is spread over the joined figure.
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
    // The eyes go on after the moss, which would otherwise cover them.
    im.put(int(W * 0.78f), int(H * 0.4f), kInk);
    im.put(int(W * 0.84f), int(H * 0.4f), kInk);
}

// Holds two separate pictures for the same slot: net selects the camouflage net, which returns
// early, and the fabric code follows.
void awning(const Img& im, bool net) {
    int W = im.w, H = im.h;
    if (net) {  // camouflage netting, see-through
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Two sets of diagonals, every third pixel, cross to form the mesh. Adding 300
                // keeps the difference positive without shifting the pattern, since 300 is a
                // multiple of 3.
                bool mesh = ((x + y) % 3 == 0) || ((x - y + 300) % 3 == 0);
                float n = pnoise(x, y, W, 8, 620);
                bool edge = x < 2 || y < 2 || x >= W - 2 || y >= H - 2;
                if (n > 0.45f || edge) {
                    // Keeps every second pixel of the two pixel border, which frays the net. Away
                    // from the border, pixels with low noise and no mesh line are left untouched,
                    // so the ground shows through.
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
            // The cast cuts toward zero, so the hem moves by about a pixel around H - 4: x = 2
            // gives H - 3 and x = 6 gives H - 5.
            int scal = (H - 4) + int(2 * std::sin(x * 0.8f));
            if (y > scal) continue;
            // Stripes are an eighth of the width, 8 pixels for a width of 64. The lower limit of 3
            // also keeps the divisor from becoming zero on a narrow stamp.
            bool stripe = (x / std::max(3, W / 8)) % 2;
            uint32_t c = stripe ? kRed : kBone;
            if (y < 2)
                c = kInk;
            else if (y > scal - 2)
                c = stripe ? kBlood : kAsh;
            else if (y < 4)
                c = stripe ? kScarlet : kWhite;
            // Comes after the choice by row so that the side outline wins over the hem and the
            // highlight.
            if (x == 0 || x == W - 1) c = kInk;
            im.put(x, y, c);
        }
}

// The lintel fills the full width of the stamp, while the parts above and below it stay open apart
// from the ivy.
void arch(const Img& im) {
    int W = im.w, H = im.h;
    // a ruined lintel with ivy, sprites pass under it
    Ramp st{kSlate, kIron, kSteel, kAsh};
    blob(im, rect_shape(0, H / 4, W, H / 3), st);
    for (int x = W / 6; x < W; x += W / 4) fill(im, x, H / 4 + 1, 1, H / 3 - 2, kNight);
    // The ivy does not test what lies under it, so leaves also hang over empty pixels. The random
    // term depends on the column alone and moves the lower limit by up to four rows, giving
    // strands of uneven length.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (pnoise(x, y, W, 8, 630) > 0.62f && y > H / 6 &&
                y < H * 3 / 4 + int(4 * rnd(x, 0, 631)))
                im.put(x, y, (x + y) % 3 ? kOliveDark : kOlive);
}

// Stacks from the bottom row upward, so each higher row is painted over the one below.
void woodpile(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.62f, W * 0.48f, H * 0.4f);
    Ramp wood{kBark, kLeather, kTan, kSand};
    int r = std::max(2, W / 10);
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 4 - (row == 0); ++k) {
            // Logs stand 2.2 r apart across and 1.7 r apart upward. With r = 6 that is 13.2 and
            // 10.2 pixels: a small gap to the side, and an overlap with the row below because a
            // log is 12 high.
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
        // The centres fall at 0.28 and 0.72 of the width; with a radius of 0.22 the two tanks
        // touch at the middle.
        float cx = W * (0.28f + 0.44f * k);
        blob(im, ellipse(cx, H * 0.5f, W * 0.22f, H * 0.4f), {kBlood, kRed, kScarlet, kPink});
        blob(im, ellipse(cx, H * 0.5f, W * 0.08f, H * 0.1f), {kSlate, kIron, kSteel, kAsh});
    }
}

// The drum uses a ramp one step lighter than the plinth, which lifts it off the square below.
void pillar_base(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.6f, W * 0.46f, H * 0.42f);
    blob(im, rect_shape(W / 10, H / 10, W * 8 / 10, H * 8 / 10), {kSlate, kIron, kSteel, kAsh});
    blob(im, ellipse(W * 0.5f, H * 0.48f, W * 0.3f, H * 0.3f), {kIron, kSteel, kAsh, kBone});
    for (int a = 0; a < 12; ++a) {  // fluting
        // Steps of 30 degrees, so twelve marks close the circle. They lie at 0.22 of the size,
        // inside the drum's radius of 0.3.
        float an = a * 0.5236f;
        int x = int(W * 0.5f + std::cos(an) * W * 0.22f),
            y = int(H * 0.48f + std::sin(an) * H * 0.22f);
        im.put(x, y, kSlate);
    }
}

// Planks, hay and wheels are painted in that order: the hay hides the middle of the plank seams,
// and the wheels overlap the lower edge of the body slightly.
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

// Both crates end at seven eighths of the height but start at an eighth and a quarter, so they
// share a base line and the left one looks taller.
void crate_stack(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.62f, W * 0.48f, H * 0.42f);
    Ramp a{kOliveDark, kOlive, kOliveLight, kKhaki};
    blob(im, rect_shape(1, H / 8, W / 2 - 1, H * 3 / 4), a);
    blob(im, rect_shape(W / 2, H / 4, W / 2 - 2, H * 5 / 8), a);
    for (int x = 4; x < W / 2 - 3; ++x) im.put(x, H / 2, kOliveDark);
    fill(im, W / 2 + 4, H / 2, W / 4, 2, kGold);
}

// A lighter lid is set inside the darker chest; the cross and the crack are cut into it
// afterwards.
void sarcophagus(const Img& im) {
    int W = im.w, H = im.h;
    soft_shadow(im, W * 0.55f, H * 0.62f, W * 0.48f, H * 0.42f);
    blob(im, rect_shape(W / 16, H / 8, W * 7 / 8, H * 3 / 4), {kSlate, kIron, kSteel, kAsh});
    blob(im, rect_shape(W / 8, H / 4, W * 3 / 4, H / 2), {kIron, kSteel, kAsh, kBone});
    // carved cross and a crack
    fill(im, W / 2 - 1, H / 4 + 2, 2, H / 2 - 4, kSlate);
    fill(im, W / 2 - W / 10, H / 2 - 2, W / 5, 2, kSlate);
    // The crack drops one row per six columns, and x % 5 moves it up or down by one on top of
    // that, so it runs jagged from the lid's left edge to the middle.
    for (int x = W / 8; x < W / 2; ++x)
        im.put(x, H / 4 + (x % 5 < 2 ? 1 : 2) + (x - W / 8) / 6, kNight);
}

// Paints just the pixels of the mark and leaves the rest of the stamp as it was, so the ground can
// show around it. There is no shadow because the mark lies flat.
void plaza_mosaic(const Img& im, Theme th) {
    int W = im.w, H = im.h;
    if (th == Theme::Bunker) {  // painted helipad / landing mark
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float dx = x + 0.5f - W / 2.f, dy = y + 0.5f - H / 2.f,
                      r = std::sqrt(dx * dx + dy * dy);
                if (std::fabs(r - W * 0.42f) < 1.2f) im.put(x, y, kGold);
                // Two uprights between 0.12 and 0.2 of the width and a bar that takes everything
                // up to and including 0.12, so the parts meet without a gap.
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
            // The radius goes from 0.2 W between the points to 0.45 W at them. cos(2a) peaks at 0,
            // 90, 180 and 270 degrees, and the sixth power narrows each peak into a point.
            float star = W * (0.2f + 0.25f * std::pow(std::fabs(std::cos(2 * a)), 6.f));
            if (r < star && rnd(x, y, 650) < 0.85f)
                im.put(x, y, r < W * 0.1f ? kAmber : kBone);
            else if (std::fabs(r - W * 0.46f) < 1.0f)
                im.put(x, y, kNight);
        }
}

// The bunker container returns early; the rest draws trunks for the other two themes, a single
// thick one in the forest and three thin ones in the village.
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
        // Just row H / 2 - 2 takes paint, on odd columns, which leaves a dotted line a sixth of
        // the width long.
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
        // Three rows sit a quarter of the height apart and are 0.32 high, so each covers the foot
        // of the one above. ry comes from the height and also serves as the horizontal radius of
        // the end grain, which keeps that round.
        float cy = H * (rows == 1 ? 0.5f : 0.25f + 0.25f * r), ry = H * (rows == 1 ? 0.36f : 0.16f);
        blob(
            im,
            [&](int x, int y) {
                // The trunk starts at ry, not at the edge: the round end painted next covers its
                // square west end.
                return x >= int(ry) && x < W - 2 && std::fabs(y + 0.5f - cy) < ry;
            },
            bark);
        blob(im, ellipse(ry + 1, cy, ry, ry), {kLeather, kTan, kSand, kSand}, kBark);
        im.put(int(ry) + 1, int(cy), kBark);
        for (int x = int(ry) + 3; x < W - 4; x += 5) im.put(x, int(cy) - 1, bark.dark);
    }
    // Passes over ink, empty pixels and ink at alpha 0x60, so the moss must come after the trunk
    // is drawn.
    if (th == Theme::Forest)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (pnoise(x, y, W, 8, 660) > 0.62f && im.get(x, y) != kInk &&
                    (im.get(x, y) & 0xff) && im.get(x, y) != with_alpha(kInk, 0x60))
                    im.put(x, y, (x + y) % 3 ? kOliveDark : kOlive);
}

// The bunker roof returns early. The pergola does not: its beams are drawn first and then share
// the leaf pass with the forest, which has leaves alone.
void platform(const Img& im, Theme th) {
    int W = im.w, H = im.h;
    if (th == Theme::Bunker) {  // a watchtower's roof seen from above
        Ramp roof{kOliveDark, kOlive, kOliveLight, kKhaki};
        blob(im, rect_shape(1, 1, W - 2, H - 2), roof);
        // Each step draws a shorter pair of lines further in, light at the top and dark at the
        // bottom, so the roof seems to rise to the middle. For k = 5 they are rows 5 and H - 6.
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
            // The village needs a higher noise value for a leaf, so its beams stay visible between
            // the vines.
            if (n > (th == Theme::Forest ? 0.42f : 0.58f)) {
                uint32_t c = n > 0.75f ? kOliveLight : (n > 0.6f ? kOlive : kOliveDark);
                if (th == Theme::Forest && n > 0.8f && rnd(x, y, 671) < 0.1f) c = kLilac;
                im.put(x, y, c);
            }
        }
}

// Decides pixel by pixel from the distance r and the angle a to the stamp's centre. In each theme
// a later put covers an earlier one, so letters, dots and the centre lie over the rings.
void big_mark(const Img& im, Theme th) {
    int W = im.w, H = im.h;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float dx = x + 0.5f - W / 2.f, dy = y + 0.5f - H / 2.f,
                  r = std::sqrt(dx * dx + dy * dy);
            float a = std::atan2(dy, dx);
            // Drawn before the theme is looked at, so about 15 percent of the pixels stay empty in
            // each version of the mark.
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
                // lit_half splits each quarter turn in two. The added full turn makes the angle
                // positive for fmod: a = 0.1 leaves 0.1 and is lit, a = -0.1 leaves 1.47 and is
                // shaded.
                if (r < star)
                    im.put(x, y, r < W * 0.07f ? kAmber : (lit_half ? kBone : kAsh));
                else if (std::fabs(r - W * 0.46f) < 1.0f || std::fabs(r - W * 0.42f) < 0.6f)
                    im.put(x, y, kSlate);
            } else {  // a ritual circle cut in the stone, glowing faintly
                if (std::fabs(r - W * 0.44f) < 1.0f || std::fabs(r - W * 0.36f) < 0.8f)
                    im.put(x, y, kPurple);
                // Six dots, 60 degrees apart at 0.4 of the size, between the rings at 0.36 and
                // 0.44.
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

}  // namespace

// Slots 0, 1, 2 and 8 to 15 are filled in each theme, some by functions that branch on th
// themselves; slots 3 to 7 take different functions per theme. Each call draws into its own part
// of the sheet.
void draw_stamps(Pixels& sheet, const ThemeDef& d) {
    int T = d.T;
    Theme th = d.theme;
    // Copies the ramp out, so it does not depend on the returned struct staying alive.
    const Ramp leafy = Prop_ramps(th).leafy;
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
        // The centre lies right of and below the middle, and the radius follows the shorter side.
        float cx = im.w * 0.58f, cy = im.h * 0.6f, r = std::min(im.w, im.h) * 0.4f;
        for (int y = 0; y < im.h; ++y)
            for (int x = 0; x < im.w; ++x) {
                float dx = x + 0.5f - cx, dy = (y + 0.5f - cy) * 1.15f;
                // e is the distance in radii, 1 at the nominal rim, bent by the noise so the
                // outline is uneven. The seed contains k, so the two shadows differ.
                float e = std::sqrt(dx * dx + dy * dy) / r +
                          0.25f * (pnoise(x, y, im.w, 6, 900 + k) - 0.5f);
                float dither = (float(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f;
                // Solid up to 0.85, then thinning out toward 1. At e = 0.925 the threshold is 0.5,
                // so pixels whose dither value lies above one half are kept.
                if (e < 0.85f || (e < 1.0f && dither > (e - 0.85f) / 0.15f))
                    im.put(x, y, with_alpha(kInk, 0x58));
            }
    }
}

}  // namespace assetgen::tiles
