/*
 * Applies a perk's effect to its player by id when gained and takes it back when lost. Effects
 * write straight into the player and its inventory, and no earlier value is remembered: stopping
 * sets fixed numbers or reverses the arithmetic.
 */
#include "actors/perks.h"

#include "actors/inventory.h"
#include "actors/player.h"
#include "actors/weapon.h"

namespace mirelune {

void Perks::active_perks() {
    switch (id) {
        case 1:
            resurection();
            break;
        case 2:
            speed();
            break;
        case 3:
            double_shoot();
            break;
        case 4:
            resistance();
            break;
        case 5:
            fourth_weapon();
            break;
        case 6:
            freeze();
            break;
        default:
            break;
    }
}

void Perks::stop_perks() {
    Inventory& inv = *player->inventory;
    switch (id) {
        case 2:
            player->speed = 3;
            break;
        case 3:
            // Reverses double_shoot: a damage of 20 became 40 and returns to 20.
            for (auto& w : inv.weapons_inventory)
                if (w) w->damage /= 2;
            break;
        case 4:
            player->health = 100;
            break;
        case 5:
            if (inv.weapons_inventory.size() > 3) {
                // Never leave the hand on the weapon that goes with the slot.
                if (player->weapon == inv.weapons_inventory.back().get()) player->weapon = nullptr;
                inv.weapons_inventory.pop_back();
            }
            inv.weapon_size = 3;
            break;
        default:
            break;
    }
}

void Perks::speed() {
    player->speed = 3.5;
}

void Perks::double_shoot() {
    for (auto& w : player->inventory->weapons_inventory)
        if (w) w->damage *= 2;
}

void Perks::resistance() {
    player->health = 150;
}

void Perks::fourth_weapon() {
    Inventory& inv = *player->inventory;
    // The new slot starts null and sits last, which is where stop_perks removes it. Growing the
    // vector moves only the owning pointers, so player->weapon stays valid.
    inv.weapons_inventory.emplace_back();
    inv.weapon_size = 4;
}

}  // namespace mirelune
