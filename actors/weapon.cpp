#include "actors/weapon.h"

#include <algorithm>
#include <cmath>

#include "actors/player.h"
#include "engine/errors.h"
#include "engine/gamepad.h"
#include "engine/image_cache.h"
#include "engine/paths.h"
#include "engine/window.h"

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

const char* const Weapon::RELOADING_TEXT = "RELOADING...";
const char* const Weapon::EMPTY_TEXT = "MAGAZINE EMPTY  \u2014  press R";

std::pair<int, int> rotated_size(int w, int h, double degrees) {
    // Same box as Image::rotated, quarter turns exact.
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    double c = std::cos(deg2rad(d)), s = std::sin(deg2rad(d));
    if (d == 0.0 || d == 90.0 || d == 180.0 || d == 270.0) {
        c = std::round(c);
        s = std::round(s);
    }
    return {static_cast<int>(std::ceil(w * std::fabs(c) + h * std::fabs(s) - 1e-7)),
            static_cast<int>(std::ceil(w * std::fabs(s) + h * std::fabs(c) - 1e-7))};
}

Weapon::Weapon(const WeaponRow& row, Player& owner)
    : name(row.name),
      id(row.id),
      category(row.category),
      damage(row.damage),
      magazine_size(row.magazine_size),
      automatic(row.automatic),
      price(row.price),
      sound(row.sound),
      current_ammo(row.magazine_size),
      player(&owner) {
    // Weapons are bought and swapped during play: their art comes from the image cache.
    const std::string path =
        game_path("assets/weapons/" + category + "/" + std::to_string(id) + ".png");
    const Image& art = image_cache::get(path);
    weapon_image = image_cache::derived("held:" + path, [&] {
        return art.scaled(static_cast<int>(art.width() * IMAGE_SCALE),
                          static_cast<int>(art.height() * IMAGE_SCALE));
    });
    weapon_image_flipped = image_cache::derived("held-flipped:" + path,
                                                [&] { return weapon_image.flipped(true, false); });
    image = weapon_image;
    rect = weapon_image.get_rect();
}

std::optional<Bullet> Weapon::try_fire(bool held, bool just_pressed) {
    if (reloading || current_ammo <= 0) return std::nullopt;
    bool fire = false;
    if (id == BURST_ID) {
        // A press during a burst is ignored; shots left by an interrupted
        // burst go out as soon as the weapon can fire again.
        if (just_pressed && _burst_remaining == 0) _burst_remaining = BURST_SHOTS;
        if (_burst_remaining > 0 && _burst_timer <= 0) {
            _burst_remaining -= 1;
            _burst_timer = BURST_SPACING;
            fire = true;
        }
    } else if (automatic) {
        if (held && _fire_timer <= 0) {
            _fire_timer = fire_rate;
            fire = true;
        }
    } else {
        fire = just_pressed;
    }
    if (!fire) return std::nullopt;
    current_ammo -= 1;
    return Bullet(player->rect.centerx(), player->rect.centery(), angle, damage);
}

void Weapon::reload() {
    if (reloading || current_ammo >= magazine_size || magazine <= 0) return;
    reloading = true;
    reload_timer = RELOAD_TIME;
}

void Weapon::update(std::pair<int, int> player_screen_center, int mouse_x, int mouse_y) {
    if (reloading) {
        reload_timer -= 1;
        if (reload_timer <= 0) {
            // The rounds left in the old magazine are not kept.
            current_ammo = magazine_size;
            magazine -= 1;
            reloading = false;
            reload_timer = 0;
        }
    }
    if (_fire_timer > 0) _fire_timer -= 1;
    if (_burst_timer > 0) _burst_timer -= 1;

    const auto [cx, cy] = player_screen_center;
    // Integer differences: a mouse level with the player gives +0, never -0,
    // so atan2 answers 180 (not -180) straight to the left.
    double raw = std::atan2(static_cast<double>(cy - mouse_y), static_cast<double>(mouse_x - cx)) *
                 180.0 / M_PI;
    double gx;
    int hand_x;
    if (player->facing >= 0) {
        angle = std::clamp(raw, -90.0, 90.0);
        image = weapon_image;
        rotation = angle;
        gx = GRIP;
        hand_x = cx + GRIP;
    } else {
        if (raw > -90.0 && raw < 90.0) raw = raw >= 0 ? 90.0 : -90.0;
        angle = raw;
        image = weapon_image_flipped;
        rotation = angle - 180.0;
        gx = -GRIP;
        hand_x = cx - GRIP;
    }
    const int hand_y = cy + HAND_DROP;
    const double r = deg2rad(rotation);
    const auto [w, h] = rotated_size(image.width(), image.height(), rotation);
    rect = Rect(0, 0, w, h);
    rect.set_center(static_cast<int>(hand_x - gx * std::cos(r)),
                    static_cast<int>(hand_y - gx * std::sin(r)));
}

void Weapon::draw(Canvas& surface) const {
    if (!image) return;
    // Turned about the centre, so the unturned image shares the box's centre.
    Rect dst(0, 0, image.width(), image.height());
    dst.set_center(rect.centerx(), rect.centery());
    surface.blit_ex(image, dst, rotation);
}

const Font& Weapon::font() {
    if (!font_) font_ = Font::default_font(32);
    return font_;
}

Rect Weapon::hud_area(int sw, int sh, bool pad_prompts) {
    const auto text_box = [&](const std::string& text, int centre_y) {
        const auto [w, h] = font().text_size(text);
        const int e = font().outline_width();
        return Rect(sw / 2 - w / 2 - e, centre_y - h / 2 - e, w + 2 * e, h + 2 * e);
    };
    if (reloading) {
        const Rect text = text_box(RELOADING_TEXT, sh - 75);
        const int top = std::min(text.top(), sh - 55), bottom = std::max(text.bottom(), sh - 43);
        const int left = std::min(text.left(), sw / 2 - BAR_W / 2);
        const int right = std::max(text.right(), sw / 2 - BAR_W / 2 + BAR_W);
        return Rect(left, top, right - left, bottom - top);
    }
    if (current_ammo == 0)
        return text_box(pad_prompts ? pad_prompt_text(EMPTY_TEXT) : EMPTY_TEXT, sh - 65);
    return Rect();
}

void Weapon::draw_hud(Canvas& surface, bool pad_prompts) {
    const int sw = surface.width(), sh = surface.height();
    if (reloading) {
        const double progress = 1.0 - static_cast<double>(reload_timer) / RELOAD_TIME;
        const int x = sw / 2 - BAR_W / 2, y = sh - 55;
        surface.draw_rect(Rect(x, y, BAR_W, BAR_H), BAR_BACK, 0, BAR_RADIUS);
        const int fill = static_cast<int>(BAR_W * progress);
        if (fill > 0) surface.draw_rect(Rect(x, y, fill, BAR_H), BAR_FILL, 0, BAR_RADIUS);
        // Dark-edged like every text over the world; the edge grows the image on all sides, so
        // centring the image centres the text.
        if (!reloading_img_)
            reloading_img_ =
                font().render_outlined(RELOADING_TEXT, BAR_FILL, font().outline_width());
        surface.blit(reloading_img_, sw / 2 - reloading_img_.width() / 2,
                     sh - 75 - reloading_img_.height() / 2);
    } else if (current_ammo == 0) {
        Image& img = pad_prompts ? empty_pad_img_ : empty_img_;
        if (!img)
            img = font().render_outlined(pad_prompts ? pad_prompt_text(EMPTY_TEXT) : EMPTY_TEXT,
                                         EMPTY_RED, font().outline_width());
        surface.blit(img, sw / 2 - img.width() / 2, sh - 65 - img.height() / 2);
    }
}

}  // namespace mirelune
