#include "icon.h"

#include <string>

#include "draw.h"
#include "palette.h"

namespace assetgen {
namespace {

// A `t` pixels thick outline of `c` around the opaque pixels: every clear pixel
// within distance `t` of one. At t = 1 this is the 4-neighbourhood outline.
void thick_outline(Pixels& p, uint32_t c, int t) {
    const Pixels src = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (opaque(src.at(x, y))) continue;
            bool near = false;
            for (int dy = -t; dy <= t && !near; ++dy)
                for (int dx = -t; dx <= t && !near; ++dx)
                    near = dx * dx + dy * dy <= t * t && src.inside(x + dx, y + dy) &&
                           opaque(src.at(x + dx, y + dy)) && src.at(x + dx, y + dy) != c;
            if (near) p.at(x, y) = c;
        }
}

}  // namespace

Pixels draw_window_icon(int size) {
    const int k = size / 32;  // design pixels to icon pixels
    const double s = k;
    Pixels p(size, size);
    auto rect = [&](Pixels& img, int x, int y, int w, int h, uint32_t c) {
        fill_rect(img, x * k, y * k, w * k, h * k, c);
    };
    // A zombie's head against a pale moon over the mire.
    fill_ellipse(p, 16 * s, 16 * s, 15.5 * s, 15.5 * s, kInk);
    shaded_ellipse(p, 16 * s, 16 * s, 14.5 * s, 14.5 * s, {kNight, kDeepBlue, kDeepBlue, kBlue},
                   -0.1);
    shaded_ellipse(p, 19 * s, 12 * s, 9 * s, 9 * s, {kAsh, kBone, kBone, kWhite}, 0.2);
    fill_ellipse(p, 22 * s, 9 * s, 2 * s, 1.5 * s, kAsh);
    fill_ellipse(p, 17 * s, 15 * s, 1.5 * s, 1.2 * s, kAsh);
    Pixels head(size, size);
    shaded_ellipse(head, 13 * s, 19 * s, 7 * s, 7.5 * s, {kRotDark, kRot, kRot, kRotLight});
    shaded_ellipse(head, 13 * s, 14 * s, 7.5 * s, 4.5 * s,
                   {kNight, kFieldDark, kField, kFieldLight});
    rect(head, 5, 16, 17, 1, kFieldDark);  // the cap's brim
    rect(head, 9, 19, 3, 2, kInk);         // eyes
    rect(head, 15, 19, 3, 2, kInk);
    rect(head, 10, 19, 1, 1, kScarlet);
    rect(head, 16, 19, 1, 1, kScarlet);
    rect(head, 11, 23, 5, 2, kBloodDark);  // mouth and teeth
    for (int x : {11, 13, 15}) rect(head, x, 23, 1, 1, kBone);
    rect(head, 8, 27, 11, 3, kFieldDark);  // collar
    thick_outline(head, kInk, k);
    blit(p, head, 0, 0);
    // Clip to the round badge.
    const double r = 15.5 * s, c = 16 * s;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double dx = x + 0.5 - c, dy = y + 0.5 - c;
            if (dx * dx + dy * dy > r * r) p.at(x, y) = kClear;
        }
    return p;
}

std::vector<ImageAsset> make_desktop_icons() {
    std::vector<ImageAsset> v;
    for (int size : {32, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        v.push_back({"icon/hicolor/" + n + "x" + n + ".png", draw_window_icon(size)});
    }
    return v;
}

}  // namespace assetgen
