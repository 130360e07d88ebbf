/*
 * Places and draws the weapon in the player's hand, and the reload or empty-magazine notice near
 * the bottom of the window. weapon_pose picks the cached art for the facing side and works out its
 * turn and box; draw_weapon then needs only that pose, not the weapon. Weapon_hud looks at the
 * same weapon state twice: draw paints the notice and area tells which box it takes. The offsets
 * from the bottom edge are written out in both, so a change in one must be repeated in the other.
 */
#include "game/weapon_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "actors/weapon.h"
#include "engine/gamepad.h"
#include "engine/image_cache.h"
#include "engine/paths.h"
#include "engine/window.h"
#include "ui/translation.h"

namespace mirelune {
namespace {
constexpr Color BAR_BACK(60, 60, 60);
constexpr Color BAR_FILL(80, 200, 120);
constexpr Color EMPTY_RED(220, 60, 60);
constexpr int BAR_W = 220, BAR_H = 12, BAR_RADIUS = 4;
constexpr int GRIP = 8, HAND_DROP = 18;  // window pixels from the player's centre

double deg2rad(double d) {
    return d * M_PI / 180.0;
}
}  // namespace

// Kept untranslated here; draw and area pass them through tr() when they use them.
const char* const Weapon_hud::RELOADING_TEXT = N_("RELOADING...");
const char* const Weapon_hud::EMPTY_TEXT = N_("MAGAZINE EMPTY  \u2014  press R");

std::pair<int, int> rotated_size(int w, int h, double degrees) {
    // Same box as Image::rotated, quarter turns exact.
    double d = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its argument, so -90 becomes 270 here and still meets the
    // quarter-turn test below.
    if (d < 0) d += 360.0;
    double c = std::cos(deg2rad(d)), s = std::sin(deg2rad(d));
    // In floating point cos(90°) is a tiny non-zero number; rounding makes it 0, so a 100 x 20
    // image turned by 90 gives exactly 20 x 100.
    if (d == 0.0 || d == 90.0 || d == 180.0 || d == 270.0) {
        c = std::round(c);
        s = std::round(s);
    }
    // The 1e-7 absorbs rounding noise before ceil: 20.00000001 gives 20 pixels, not 21.
    return {static_cast<int>(std::ceil(w * std::fabs(c) + h * std::fabs(s) - 1e-7)),
            static_cast<int>(std::ceil(w * std::fabs(s) + h * std::fabs(c) - 1e-7))};
}

// The mirror is made from the scaled art, so both sides have the same size. Each derived image has
// its own key prefix on the path, which keeps the two from being taken for each other in the
// cache.
const Image& weapon_held_image(const Weapon& weapon, bool flipped) {
    // Weapons are bought and swapped during play: their art comes from the image cache.
    const std::string path =
        game_path("assets/weapons/" + weapon.category + "/" + std::to_string(weapon.id) + ".png");
    const Image& art = image_cache::get(path);
    const Image& held = image_cache::derived("held:" + path, [&] {
        return art.scaled(static_cast<int>(art.width() * WEAPON_IMAGE_SCALE),
                          static_cast<int>(art.height() * WEAPON_IMAGE_SCALE));
    });
    if (!flipped) return held;
    return image_cache::derived("held-flipped:" + path, [&] { return held.flipped(true, false); });
}

Weapon_pose weapon_pose(const Weapon& weapon, int facing,
                        std::pair<int, int> player_screen_center) {
    const auto [cx, cy] = player_screen_center;
    Weapon_pose pose;
    double gx;
    int hand_x;
    if (facing >= 0) {
        pose.image = weapon_held_image(weapon, false);
        pose.rotation = weapon.angle;
        gx = GRIP;
        hand_x = cx + GRIP;
    } else {
        pose.image = weapon_held_image(weapon, true);
        // The mirrored art already points left, so an aim of 180 degrees needs no turn: 180 - 180
        // = 0.
        pose.rotation = weapon.angle - 180.0;
        gx = -GRIP;
        hand_x = cx - GRIP;
    }
    const int hand_y = cy + HAND_DROP;
    const double r = deg2rad(pose.rotation);
    const auto [w, h] = rotated_size(pose.image.width(), pose.image.height(), pose.rotation);
    pose.rect = Rect(0, 0, w, h);
    // The box's centre is set off from the hand by GRIP along the rotation. With no turn the two
    // offsets cancel on either side (cx + 8 - 8, or cx - 8 + 8), which puts the centre at (cx, cy
    // + 18).
    pose.rect.set_center(static_cast<int>(hand_x - gx * std::cos(r)),
                         static_cast<int>(hand_y - gx * std::sin(r)));
    return pose;
}

void draw_weapon(Canvas& surface, const Weapon_pose& pose) {
    if (!pose.image) return;
    // Turned about the centre, so the unturned image shares the box's centre.
    Rect dst(0, 0, pose.image.width(), pose.image.height());
    dst.set_center(pose.rect.centerx(), pose.rect.centery());
    surface.blit_ex(pose.image, dst, pose.rotation);
}

const Font& Weapon_hud::font() {
    if (!font_) font_ = Font::default_font(32);
    return font_;
}

Rect Weapon_hud::area(const Weapon& weapon, int sw, int sh, bool pad_prompts) {
    const auto text_box = [&](const std::string& text, int centre_y) {
        const auto [w, h] = font().text_size(text);
        const int e = font().outline_width();
        // In integer division w / 2 + e equals (w + 2 * e) / 2, so the box starts on the pixel
        // where draw puts the outlined image, for odd widths too.
        return Rect(sw / 2 - w / 2 - e, centre_y - h / 2 - e, w + 2 * e, h + 2 * e);
    };
    // Reloading is tested before an empty magazine, as in draw: a weapon that reloads from empty
    // shows only the bar.
    if (weapon.reloading) {
        const Rect text = text_box(tr(RELOADING_TEXT), sh - 75);
        // The union of text and bar: the bar runs from sh - 55 to sh - 43, which is BAR_H (12)
        // lower.
        const int top = std::min(text.top(), sh - 55), bottom = std::max(text.bottom(), sh - 43);
        const int left = std::min(text.left(), sw / 2 - BAR_W / 2);
        const int right = std::max(text.right(), sw / 2 - BAR_W / 2 + BAR_W);
        return Rect(left, top, right - left, bottom - top);
    }
    if (weapon.current_ammo == 0)
        return text_box(pad_prompts ? pad_names(tr(EMPTY_TEXT)) : tr(EMPTY_TEXT), sh - 65);
    return Rect();
}

void Weapon_hud::draw(Canvas& surface, const Weapon& weapon, bool pad_prompts) {
    const int sw = surface.width(), sh = surface.height();
    if (weapon.reloading) {
        // The timer holds the time left, so it is taken from 1: a quarter of RELOAD_TIME left
        // gives 0.75, a fill of 165 of the 220 pixels. The cast avoids an integer division.
        const double progress =
            1.0 - static_cast<double>(weapon.reload_timer) / Weapon::RELOAD_TIME;
        const int x = sw / 2 - BAR_W / 2, y = sh - 55;
        surface.draw_rect(Rect(x, y, BAR_W, BAR_H), BAR_BACK, 0, BAR_RADIUS);
        const int fill = static_cast<int>(BAR_W * progress);
        if (fill > 0) surface.draw_rect(Rect(x, y, fill, BAR_H), BAR_FILL, 0, BAR_RADIUS);
        // Dark-edged like every text over the world; the edge grows the image on all sides, so
        // centring the image centres the text.
        if (!reloading_img_)
            reloading_img_ =
                font().render_outlined(tr(RELOADING_TEXT), BAR_FILL, font().outline_width());
        surface.blit(reloading_img_, sw / 2 - reloading_img_.width() / 2,
                     sh - 75 - reloading_img_.height() / 2);
    } else if (weapon.current_ammo == 0) {
        // The two wordings have an image each, so going from keyboard to pad and back renders
        // nothing again.
        Image& img = pad_prompts ? empty_pad_img_ : empty_img_;
        if (!img)
            img = font().render_outlined(pad_prompts ? pad_names(tr(EMPTY_TEXT)) : tr(EMPTY_TEXT),
                                         EMPTY_RED, font().outline_width());
        surface.blit(img, sw / 2 - img.width() / 2, sh - 65 - img.height() / 2);
    }
}

}  // namespace mirelune
