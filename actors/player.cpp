#include "actors/player.h"

#include "actors/weapon.h"
#include "audio/sound.h"
#include "engine/image_cache.h"
#include "engine/paths.h"

namespace mirelune {

Player::Player(double x, double y, Sound& s, double scale)
    : Player(x, y, s, scale,
             std::make_shared<const Weapons_table>(
                 load_weapons_table(game_path("data/weapons.json")))) {}

Player::Player(double x, double y, Sound& s, double scale,
               std::shared_ptr<const Weapons_table> weapons_table)
    : sound(&s) {
    sprite_scale = scale;
    inventory = std::make_unique<Inventory>(*this, std::move(weapons_table));
    init(x, y);
}

void Player::wear_sheet(const std::string& path) {
    const Image& sheet = image_cache::get(path);
    const int size = static_cast<int>(FRAME * sprite_scale);
    images.clear();
    images_flipped.clear();
    for (int i = 0; i < FRAMES; ++i) {
        // Transparent pixels of the sheet become black, the colour key.
        Image frame = sheet.subsurface(Rect(i * FRAME, 0, FRAME, FRAME)).opaque();
        if (sprite_scale != 1.0) frame = frame.scaled(size, size);
        frame.set_colorkey(Color(0, 0, 0));
        Image mirrored = frame.flipped(true, false);
        mirrored.set_colorkey(Color(0, 0, 0));
        images.push_back(frame);
        images_flipped.push_back(mirrored);
    }
    show_frame();
}

void Player::init(double x, double y) {
    wear_sheet(game_path("assets/player/player.png"));
    position = {x, y};
    save_location();
    sync_rect();

    inventory->add_weapon("Glock 17", *this);
    weapon = inventory->weapons_inventory[0].get();
}

void Player::show_frame() {
    image = facing == -1 ? images_flipped[direction] : images[direction];
}

void Player::set_facing(int new_facing) {
    if (new_facing == facing) return;
    facing = new_facing;
    show_frame();
}

void Player::change_animation() {
    direction_counter += 1;
    if (direction_counter % 5 == 0) {
        direction = (direction + 1) % WALK_FRAMES;
        show_frame();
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

void Player::handle_movement(const InputSnapshot& in) {
    if (in.key_held(controls.up)) {
        change_animation();
        move(0, -speed);
    }
    if (in.key_held(controls.left)) {
        set_facing(-1);
        change_animation();
        move(-speed, 0);
    }
    if (in.key_held(controls.down)) {
        change_animation();
        move(0, speed);
    }
    if (in.key_held(controls.right)) {
        set_facing(1);
        change_animation();
        move(speed, 0);
    }
}

}  // namespace mirelune
