/*
 * Builds a player who starts with a first weapon in hand, then moves him by the keys held and
 * plays a sound for a purchase made or refused. Each held key is a separate step that advances the
 * walk cycle, shifts the position and syncs the rectangle.
 */
#include "actors/player.h"

#include "actors/weapon.h"
#include "engine/sound_cues.h"

namespace mirelune {

Player::Player(double x, double y, Sound_cues& s, const Clock& clock, double scale,
               std::shared_ptr<const Weapons_table> weapons_table)
    : sound(&s) {
    sprite_scale = scale;
    // Must exist before init, which buys through it.
    inventory = std::make_unique<Inventory>(*this, std::move(weapons_table), clock);
    init(x, y);
}

void Player::init(double x, double y) {
    width = height = static_cast<int>(FRAME * sprite_scale);
    position = {x, y};
    save_location();
    sync_rect();

    inventory->add_weapon("Glock 17", *this);
    // Null if the purchase was refused, since slot 0 is then still empty.
    weapon = inventory->weapons_inventory[0].get();
}

void Player::set_facing(int new_facing) {
    facing = new_facing;
}

void Player::change_animation() {
    direction_counter += 1;
    // The counter starts at 1, so the first frame change comes on the fourth call and later ones
    // on every fifth.
    if (direction_counter % 5 == 0) {
        direction = (direction + 1) % WALK_FRAMES;
    }
}

void Player::move(double dx, double dy) {
    position.x += dx;
    position.y += dy;
    update();
}

void Player::update() {
    sync_rect();
}

void Player::move_back() {
    Sprite::move_back();
}

Purchase Player::buy_weapon(const std::string& weapon_name) {
    const Purchase outcome = inventory->add_weapon(weapon_name, *this);
    if (outcome == Purchase::bought || outcome == Purchase::ammo)
        sound->play_purchase();
    else if (outcome == Purchase::refused)
        sound->play_error();
    return outcome;
}

void Player::handle_movement(const Movement_keys& held) {
    // Up and right together move by the full speed on both axes and count two animation steps.
    if (held.up) {
        change_animation();
        move(0, -speed);
    }
    if (held.left) {
        set_facing(-1);
        change_animation();
        move(-speed, 0);
    }
    if (held.down) {
        change_animation();
        move(0, speed);
    }
    if (held.right) {
        set_facing(1);
        change_animation();
        move(speed, 0);
    }
}

}  // namespace mirelune
