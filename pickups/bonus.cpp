/*
 * Applies a power-up's effect when execute() matches its type string; another string does nothing.
 * Ammo refills and kills are final, while carnage() and invicible() also hand the world a record
 * with an end time, from which Bonus_global::check_effects() later undoes them.
 */
#include "pickups/bonus.h"

#include <algorithm>

#include "actors/inventory.h"
#include "actors/player.h"
#include "actors/weapon.h"
#include "actors/zombies_global.h"
#include "pickups/pickup_world.h"

namespace mirelune {

Bonus::Bonus(Zombies_global& zg, Player& p, Pickup_world& g, int id_, const BonusRow& row, double x,
             double y, double scale)
    : id(id_), bonus(row), zombies_global(&zg), player(&p), game(&g) {
    sprite_scale = scale;
    position = {x, y};
    width = height = static_cast<int>(FRAME * scale);
    sync_rect();
    save_location();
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
    // Built before the next line overwrites health. The cap matters on a second pick-up: with
    // health at 999999999999 it saves 100, not the huge value.
    game->add_effect(
        {"invicible", game->world_ms() + 60000, std::min<int64_t>(player->health, 100), player});
    player->health = 999999999999LL;
}

void Bonus::annihilation() {
    // Loops over a copy, so del_zombie() can shrink the live list without breaking the iteration.
    const auto snapshot = zombies_global->zombies;
    for (const auto& z : snapshot) game->del_zombie(z);
}

}  // namespace mirelune
