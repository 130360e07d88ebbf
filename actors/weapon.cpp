#include "actors/weapon.h"

#include <algorithm>
#include <cmath>

#include "actors/player.h"

namespace mirelune {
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
      player(&owner) {}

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

void Weapon::update(Vec2 holder_centre, Vec2 aim) {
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

    // An aim level with the holder gives +0 (x - x is never -0), so atan2 answers 180 (not
    // -180) straight to the left.
    double raw = std::atan2(holder_centre.y - aim.y, aim.x - holder_centre.x) * 180.0 / M_PI;
    if (player->facing >= 0) {
        angle = std::clamp(raw, -90.0, 90.0);
    } else {
        if (raw > -90.0 && raw < 90.0) raw = raw >= 0 ? 90.0 : -90.0;
        angle = raw;
    }
}

}  // namespace mirelune
