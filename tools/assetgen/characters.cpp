// The soldier, the zombie, the boss and their death strips, drawn from shaded shapes.
#include "characters.h"

#include <cmath>

#include "draw.h"
#include "palette.h"

namespace assetgen {
namespace {

const Ramp kSkinRamp = {kSkinDark, kSkin, kSkin, kSkinLight};
const Ramp kBootRamp = {kUmber, kUmber, kBark, kLeather};
const Ramp kPackRamp = {kUmber, kBark, kLeather, kTan};
const Ramp kRotRamp = {kRotDark, kRot, kRot, kRotLight};
const Ramp kRotPaleRamp = {kRot, kRotLight, kRotLight, kRotPale};
const Ramp kFieldRamp = {kFieldDark, kField, kField, kFieldLight};
const Ramp kHelmetGreyRamp = {kNight, kFieldDark, kField, kFieldLight};
const Ramp kBossSkinRamp = {kNight, kNight, kRotDark, kRotDark, kRotDark, kRot, kRotLight};
const Ramp kBossPantsRamp = {kNight, kSlate, kFieldDark, kFieldDark};

// Soft drop shadow: a dithered dark ellipse that reads on light and dark floors alike.
void shadow(Pixels& p, double cx, double cy, double rx, double ry) {
    fill_ellipse(p, cx, cy, rx, ry, kNight, true);
    fill_ellipse(p, cx, cy, rx * 0.6, ry * 0.7, kNight);
}

// --- The soldier, facing right ------------------------------------------------------------

// The colours of a soldier's fatigues, helmet and webbing, dark to light.
struct Outfit {
    uint32_t dark, mid, light, pale;
};
// Player 1 in olive, player 2 in navy: partners tell each other apart at a glance.
constexpr Outfit kOliveOutfit = {kOliveDark, kOlive, kOliveLight, kKhaki};
constexpr Outfit kNavyOutfit = {kDeepBlue, kBlue, kBlue, kSky};

struct Pose {
    int near_foot = 0, far_foot = 0;  // x offset of each foot from the hip
    int near_lift = 0, far_lift = 0;  // a foot swinging forward is lifted
    int bob = 0;                      // body offset in y
    int breathe = 0;                  // idle chest rise
};

Pixels draw_soldier(const Pose& ps, const Outfit& o) {
    const Ramp fatigue_ramp = {o.dark, o.mid, o.mid, o.light};
    const Ramp outfit_ramp = {o.dark, o.mid, o.light, o.pale};
    Pixels body(32, 32);
    const int b = ps.bob;
    // Far leg (behind), darker.
    shaded_limb(body, 14.5, 21 + b, 14.5 + ps.far_foot, 26.5 - ps.far_lift, 3.2,
                {o.dark, o.dark, o.mid});
    shaded_box(body, 13 + ps.far_foot, 26 - ps.far_lift, 5, 3, kBootRamp, 1);
    // Backpack on the back.
    shaded_box(body, 8, 12 + b, 5, 8, kPackRamp, 1);
    hline(body, 9, 11, 15 + b, kUmber);
    // Far arm reaches forward under the weapon.
    shaded_limb(body, 14, 14.5 + b, 19, 20.5 + b, 2.6, {o.dark, o.dark, o.mid});
    // Torso: jacket with a chest rig.
    shaded_box(body, 11, 12 + b - ps.breathe, 10, 10 + ps.breathe, fatigue_ramp, 2);
    fill_rect(body, 14, 14 + b, 6, 5, o.dark);
    fill_rect(body, 15, 14 + b, 2, 2, o.light);  // pouches
    fill_rect(body, 18, 14 + b, 2, 2, o.light);
    body.set(15, 14 + b, o.pale);
    body.set(18, 14 + b, o.pale);
    hline(body, 11, 20, 20 + b, kLeather);  // belt
    body.set(19, 20 + b, kSand);
    // Near leg (front).
    shaded_limb(body, 16.5, 21 + b, 16.5 + ps.near_foot, 26.5 - ps.near_lift, 3.4, fatigue_ramp);
    shaded_box(body, 15 + ps.near_foot, 26 - ps.near_lift, 5, 3, kBootRamp, 1);
    hline(body, 15 + ps.near_foot, 19 + ps.near_foot, 28 - ps.near_lift, kUmber);
    // Near arm: shoulder to the grip by the hip.
    shaded_limb(body, 15.5, 13.5 + b, 17.5, 17 + b, 3.2, outfit_ramp);
    shaded_limb(body, 17.5, 17 + b, 19, 19.5 + b, 2.4, kSkinRamp);  // rolled sleeve, bare forearm
    fill_rect(body, 18, 19 + b, 3, 3, kSkin);                       // hands
    body.set(18, 19 + b, kSkinLight);
    body.set(20, 21 + b, kSkinDark);
    // Head: face below a helmet, looking right.
    shaded_ellipse(body, 17, 9.5 + b, 4, 3.6, kSkinRamp, 0.1);
    shaded_ellipse(body, 15.5, 7 + b, 5.6, 4.4, outfit_ramp, 0.05);
    hline(body, 10, 21, 9 + b, o.dark);  // brim
    hline(body, 12, 17, 8 + b, o.dark);
    // Goggles pushed up on the helmet.
    hline(body, 11, 20, 6 + b, kBark);
    fill_rect(body, 17, 5 + b, 3, 2, kSky);
    body.set(17, 5 + b, kIce);
    body.set(19, 6 + b, kBlue);
    body.set(13, 5 + b, o.pale);  // helmet glint
    body.set(14, 4 + b, o.pale);
    body.set(12, 10 + b, o.dark);  // strap
    body.set(13, 11 + b, o.dark);
    fill_rect(body, 18, 10 + b, 2, 1, kInk);  // eye and brow line
    body.set(19, 11 + b, kSkinDark);
    body.set(21, 11 + b, kSkinDark);         // nose
    hline(body, 17, 19, 13 + b, kSkinDark);  // jaw shadow
    outline(body, kInk);

    Pixels out(32, 32);
    shadow(out, 16, 29, 8, 2.2);
    blit(out, body, 0, 0);
    return out;
}

// --- The zombie ----------------------------------------------------------------------------

struct Shamble {
    int sway = 0;       // whole-body lean in x
    int left_lift = 0;  // legs drag: one lifts while the other plants
    int right_lift = 0;
    int arm_l = 0, arm_r = 0;  // reach of each arm (y offset of the hands)
    int jaw = 0;               // mouth opening
    int lunge = 0;             // attack frames: body pitches forward
};

Pixels draw_zombie(const Shamble& s, uint64_t seed) {
    Pixels p(32, 32);
    Rng rng(seed);
    const int x = s.sway, y = s.lunge;
    // Legs in torn field grey, with bare shins.
    shaded_limb(p, 13.5 + x, 21, 13 + x, 27 - s.left_lift, 3.2, kFieldRamp);
    shaded_limb(p, 18.5 + x, 21, 19 + x, 27 - s.right_lift, 3.2, kFieldRamp);
    p.set(13 + x, 25 - s.left_lift, kRot);
    p.set(19 + x, 25 - s.right_lift, kRot);
    shaded_box(p, 11 + x, 27 - s.left_lift, 4, 2, kBootRamp, 0);
    shaded_box(p, 18 + x, 27 - s.right_lift, 4, 2, kBootRamp, 0);
    // Torso: a tunic gone ragged.
    shaded_box(p, 10 + x, 12 + y, 12, 10, kFieldRamp, 2);
    vline(p, 16 + x, 13 + y, 20 + y, kFieldDark);  // button line
    p.set(16 + x, 14 + y, kAsh);
    p.set(16 + x, 17 + y, kAsh);
    hline(p, 10 + x, 21 + x, 19 + y, kUmber);  // belt
    fill_rect(p, 15 + x, 19 + y, 2, 1, kAsh);
    // Rips showing flesh, and old blood.
    fill_rect(p, 12 + x, 15 + y, 2, 2, kRotDark);
    p.set(12 + x, 15 + y, kRot);
    fill_rect(p, 18 + x, 13 + y, 2, 3, kBlood);
    p.set(19 + x, 16 + y, kBloodDark);
    p.set(11 + x, 20 + y, kBlood);
    // Ragged hem.
    for (int i = 0; i < 12; i += 2) p.set(10 + x + i + int(rng.next() % 2), 22 + y, kFieldDark);
    // Arms reaching forward, towards whoever they chase.
    shaded_limb(p, 10.5 + x, 13.5 + y, 9.5 + x, 19.5 + y + s.arm_l, 3.0, kFieldRamp);
    shaded_limb(p, 21.5 + x, 13.5 + y, 22.5 + x, 19.5 + y + s.arm_r, 3.0, kFieldRamp);
    shaded_ellipse(p, 9.5 + x, 21 + y + s.arm_l, 1.8, 1.6, kRotPaleRamp);
    shaded_ellipse(p, 22.5 + x, 21 + y + s.arm_r, 1.8, 1.6, kRotPaleRamp);
    p.set(9 + x, 23 + y + s.arm_l, kBone);  // claws
    p.set(23 + x, 23 + y + s.arm_r, kBone);
    // Head: rotten, sunken eyes, a soldier's helmet.
    shaded_ellipse(p, 16 + x, 9.5 + y, 4.4, 4.0, kRotRamp, 0.05);
    shaded_ellipse(p, 16 + x, 6.5 + y, 5.2, 3.4, kHelmetGreyRamp, 0.1);
    hline(p, 10 + x, 22 + x, 8 + y, kFieldDark);  // flared rim
    hline(p, 11 + x, 21 + x, 9 + y, kNight);
    p.set(13 + x, 5 + y, kFieldLight);
    fill_rect(p, 13 + x, 10 + y, 2, 2, kInk);  // eye sockets
    fill_rect(p, 17 + x, 10 + y, 2, 2, kInk);
    p.set(14 + x, 10 + y, kScarlet);  // glowing pupils
    p.set(17 + x, 10 + y, kScarlet);
    fill_rect(p, 15 + x, 13 + y, 3, 1 + s.jaw, kBloodDark);  // mouth
    p.set(15 + x, 13 + y, kBone);
    p.set(17 + x, 13 + y, kBone);
    p.set(19 + x, 12 + y, kRotDark);  // cheek rot
    // Closed at the corners too: grey on grey stone keeps its silhouette.
    outline(p, kInk, true);

    Pixels out(32, 32);
    shadow(out, 16 + x, 29, 8, 2.2);
    blit(out, p, 0, 0);
    return out;
}

// --- The boss --------------------------------------------------------------------------------

Pixels draw_boss(const Shamble& s, int pulse) {
    Pixels p(32, 32);
    const int x = s.sway, y = s.lunge;
    // Thick legs, wide stance.
    shaded_limb(p, 11 + x, 20, 9.5 + x, 28 - s.left_lift, 5, kBossPantsRamp);
    shaded_limb(p, 21 + x, 20, 22.5 + x, 28 - s.right_lift, 5, kBossPantsRamp);
    shaded_box(p, 6 + x, 28 - s.left_lift, 7, 3, kBootRamp, 1);
    shaded_box(p, 20 + x, 28 - s.right_lift, 7, 3, kBootRamp, 1);
    // A hulking, hunched torso.
    shaded_ellipse(p, 16 + x, 15 + y, 10.5, 8.5, kBossSkinRamp, -0.22);
    // Exposed ribs around a glowing core.
    // A torn-open chest: dark cavity, curved ribs, a violet core that beats.
    fill_ellipse(p, 16 + x, 16 + y, 5.5, 4.5, kBloodDark);
    fill_ellipse(p, 16 + x, 16.5 + y, 4, 3, kNight);
    for (int i = 0; i < 3; ++i) {
        int ry = 13 + y + 2 * i;
        hline(p, 11 + x + i / 2, 14 + x, ry, kBone);
        p.set(11 + x + i / 2, ry + 1, kAsh);
        hline(p, 18 + x, 21 + x - i / 2, ry, kBone);
        p.set(21 + x - i / 2, ry + 1, kAsh);
    }
    fill_rect(p, 15 + x, 13 + y, 2, 6, kBlood);
    uint32_t core = pulse ? kLilac : kViolet;
    fill_rect(p, 15 + x, 15 + y, 2, 2, core);
    p.set(15 + x, 14 + y, kPurple);
    p.set(16 + x, 17 + y, kPurple);
    // Wounds and stitches.
    line(p, 9 + x, 19 + y, 12 + x, 21 + y, kBlood);
    line(p, 20 + x, 20 + y, 23 + x, 18 + y, kBlood);
    // Bone spikes out of the shoulders.
    line(p, 7 + x, 9 + y, 5 + x, 4 + y, kBone);
    line(p, 8 + x, 9 + y, 6 + x, 5 + y, kAsh);
    line(p, 25 + x, 9 + y, 27 + x, 4 + y, kBone);
    line(p, 24 + x, 9 + y, 26 + x, 5 + y, kAsh);
    // Massive arms hanging to the knees, claws out.
    shaded_limb(p, 6.5 + x, 11 + y, 4.5 + x, 21 + y + s.arm_l, 5, kBossSkinRamp);
    shaded_limb(p, 25.5 + x, 11 + y, 27.5 + x, 21 + y + s.arm_r, 5, kBossSkinRamp);
    shaded_ellipse(p, 4.5 + x, 23 + y + s.arm_l, 3, 2.5, kRotRamp);
    shaded_ellipse(p, 27.5 + x, 23 + y + s.arm_r, 3, 2.5, kRotRamp);
    for (int c = 0; c < 3; ++c) {
        p.set(3 + x + c * 1, 26 + y + s.arm_l, kBone);
        p.set(26 + x + c * 1, 26 + y + s.arm_r, kBone);
    }
    // Swollen veins.
    line(p, 5 + x, 13 + y, 4 + x, 17 + y, kBlood);
    line(p, 27 + x, 13 + y, 28 + x, 16 + y, kBlood);
    // Iron shackles on the wrists.
    hline(p, 3 + x, 6 + x, 19 + y + s.arm_l, kSteel);
    hline(p, 26 + x, 29 + x, 19 + y + s.arm_r, kSteel);
    // Small head sunk between the shoulders, burning eyes, a jaw of teeth.
    shaded_ellipse(p, 16 + x, 6 + y, 4.6, 4.0, kRotRamp, -0.05);
    fill_rect(p, 12 + x, 5 + y, 3, 2, kInk);
    fill_rect(p, 17 + x, 5 + y, 3, 2, kInk);
    p.set(13 + x, 5 + y, kLilac);
    p.set(14 + x, 5 + y, kViolet);
    p.set(18 + x, 5 + y, kLilac);
    p.set(17 + x, 5 + y, kViolet);
    fill_rect(p, 13 + x, 8 + y, 6, 2 + s.jaw, kBloodDark);
    for (int t = 0; t < 6; t += 2) p.set(13 + x + t, 8 + y, kBone);
    for (int t = 1; t < 6; t += 2) p.set(13 + x + t, 9 + y + s.jaw, kBone);
    outline(p, kInk, true);

    Pixels out(32, 32);
    shadow(out, 16 + x, 30, 13, 2);
    blit(out, p, 0, 0);
    return out;
}

// --- Death strips ----------------------------------------------------------------------------

// Topples the body over its feet, spills a pool of blood, then crumbles it to ash.
Pixels death_strip(const Pixels& standing, int frames, uint64_t seed, double pool_size) {
    Pixels strip(32 * frames, 32);
    Rng rng(seed);
    // Take the shadow away (no silhouette should stay behind).
    Pixels body = standing;
    for (int y = 27; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (body.at(x, y) == kNight) body.at(x, y) = kClear;
    const double angles[] = {0, -18, -45, -75, -90, -90, -90, -90};
    std::vector<double> crumble(32 * 32);
    for (auto& c : crumble) c = rng.unit();
    for (int f = 0; f < frames; ++f) {
        Pixels fr(32, 32);
        double t = double(f) / (frames - 1);
        // Blood pool grows from the third image.
        if (f >= 2) {
            double r = pool_size * std::min(1.0, (f - 1) / 3.0);
            fill_ellipse(fr, 15, 26, r, r * 0.45, kBloodDark);
            fill_ellipse(fr, 14, 25.5, r * 0.7, r * 0.3, kBlood);
            if (r > 3) fr.set(12, 25, kRed);
        }
        // Topple around the hips, then settle on the floor line, inside the frame.
        double ang = angles[std::min(f, 7)];
        Pixels rot = rotate_nearest(body, ang, 16, 17);
        int drop = int(std::lround(-ang / 90.0 * 7));
        // Crumbling: pixels give way to ash and then vanish, top of the body first.
        double decay = std::max(0.0, (t - 0.45) / 0.55);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                uint32_t c = rot.at(x, y);
                if (!opaque(c)) continue;
                double k = crumble[y * 32 + x];
                if (k < decay * 0.9) continue;
                if (k < decay * 1.3) c = (k < decay) ? kAsh : kSteel;
                fr.set(x, y + drop, c);
            }
        // Ash motes rising at the end.
        if (decay > 0) {
            for (int i = 0; i < int(6 * decay) + 2; ++i) {
                int ax = 6 + int(rng.next() % 20), ay = 8 + int(rng.next() % 16) - int(6 * decay);
                fr.set(ax, ay, (i & 1) ? kAsh : kSteel);
            }
        }
        blit(strip, fr, 32 * f, 0);
    }
    return strip;
}

Pixels soldier_sheet(const Outfit& outfit) {
    Pixels sheet(256, 32);
    // A six-image stride: feet pass under the body on images 1 and 4, the body rises then.
    const int near[] = {3, 1, -1, -3, -1, 1};
    for (int f = 0; f < 6; ++f) {
        Pose ps;
        ps.near_foot = near[f];
        ps.far_foot = -near[f];
        ps.near_lift = (f == 4 || f == 5) ? 1 : 0;
        ps.far_lift = (f == 1 || f == 2) ? 1 : 0;
        ps.bob = (f == 0 || f == 3) ? 0 : -1;
        blit(sheet, draw_soldier(ps, outfit), 32 * f, 0);
    }
    // Idle: feet planted, breathing.
    for (int f = 6; f < 8; ++f) {
        Pose ps;
        ps.near_foot = 1;
        ps.far_foot = -1;
        ps.breathe = f - 6;
        blit(sheet, draw_soldier(ps, outfit), 32 * f, 0);
    }
    return sheet;
}

}  // namespace

Pixels make_player_sheet() {
    return soldier_sheet(kOliveOutfit);
}
Pixels make_player2_sheet() {
    return soldier_sheet(kNavyOutfit);
}

Pixels make_zombie_sheet() {
    Pixels sheet(256, 32);
    const int sway[] = {0, 1, 1, 0, -1, -1};
    for (int f = 0; f < 6; ++f) {
        Shamble s;
        s.sway = sway[f];
        s.left_lift = (f == 1 || f == 2) ? 1 : 0;
        s.right_lift = (f == 4 || f == 5) ? 1 : 0;
        s.arm_l = (f < 3) ? 0 : 1;
        s.arm_r = (f < 3) ? 1 : 0;
        s.jaw = (f % 3 == 1) ? 1 : 0;
        blit(sheet, draw_zombie(s, 7), 32 * f, 0);
    }
    // Strike: both arms up, jaw wide, pitched forward.
    for (int f = 6; f < 8; ++f) {
        Shamble s;
        s.lunge = f - 6;
        s.arm_l = s.arm_r = f == 6 ? -3 : 2;
        s.jaw = 1;
        blit(sheet, draw_zombie(s, 7), 32 * f, 0);
    }
    return sheet;
}

Pixels make_boss_sheet() {
    Pixels sheet(256, 32);
    const int sway[] = {0, 1, 1, 0, -1, -1};
    for (int f = 0; f < 6; ++f) {
        Shamble s;
        s.sway = sway[f];
        s.left_lift = (f == 1 || f == 2) ? 1 : 0;
        s.right_lift = (f == 4 || f == 5) ? 1 : 0;
        s.arm_l = (f < 3) ? 0 : 1;
        s.arm_r = (f < 3) ? 1 : 0;
        s.jaw = (f % 3 == 1) ? 1 : 0;
        blit(sheet, draw_boss(s, f % 3 == 0), 32 * f, 0);
    }
    for (int f = 6; f < 8; ++f) {
        Shamble s;
        s.lunge = f - 6;
        s.arm_l = s.arm_r = f == 6 ? -4 : 1;
        s.jaw = 1;
        blit(sheet, draw_boss(s, 1), 32 * f, 0);
    }
    return sheet;
}

Pixels make_zombie_death_strip() {
    return death_strip(crop(make_zombie_sheet(), 0, 0, 32, 32), 8, 11, 6.5);
}
Pixels make_boss_death_strip() {
    return death_strip(crop(make_boss_sheet(), 0, 0, 32, 32), 8, 13, 10);
}

}  // namespace assetgen
