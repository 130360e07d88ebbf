#include "pickups/bonus.h"

#include <algorithm>

#include "actors/inventory.h"
#include "actors/player.h"
#include "actors/weapon.h"
#include "actors/zombies_global.h"
#include "engine/image_cache.h"
#include "engine/paths.h"
#include "pickups/pickup_world.h"

namespace mirelune {

Bonus::Bonus(Zombies_global& zg, Player& p, Pickup_world& g, int id_, const BonusRow& row, double x,
             double y, double scale)
    : id(id_), bonus(row), zombies_global(&zg), player(&p), game(&g) {
    sprite_scale = scale;
    position = {x, y};
    image = item_image(row, scale);
    sync_rect();
    save_location();
}

const Image& Bonus::item_image(const BonusRow& row, double scale) {
    // Every item of a kind shows the same frame: cut and scaled once, shared.
    const std::string path = game_path("assets/bonus/" + row.image);
    const Image& sheet = image_cache::get(path);
    return image_cache::derived("item:" + path + ":" + std::to_string(scale), [&] {
        Image frame = sheet.subsurface(Rect(0, 0, 32, 32)).opaque();
        if (scale != 1.0) {
            const int size = static_cast<int>(32 * scale);
            frame = frame.scaled(size, size);
        }
        frame.set_colorkey(Color(0, 0, 0));
        return frame;
    });
}

void Bonus::update() {
    save_location();
    sync_rect();
    --duration;
}

void Bonus::execute() {
    const std::string t = type();
    if (t == "carnage")
        carnage();
    else if (t == "full_ammo")
        full_ammo();
    else if (t == "invicible")
        invicible();
    else if (t == "annihilation")
        annihilation();
}

void Bonus::carnage() {
    for (const auto& z : zombies_global->zombies) z->hp = 1;
    game->add_effect({"carnage", game->world_ms() + 30000, 0});
}

void Bonus::full_ammo() {
    for (const auto& w : player->inventory->weapons_inventory) {
        if (!w) continue;
        w->current_ammo = w->magazine_size;
        w->magazine = 5;
    }
}

void Bonus::invicible() {
    game->add_effect(
        {"invicible", game->world_ms() + 60000, std::min<int64_t>(player->health, 100)});
    player->health = 999999999999LL;
}

void Bonus::annihilation() {
    const auto snapshot = zombies_global->zombies;
    for (const auto& z : snapshot) game->del_zombie(z);
}

}  // namespace mirelune
