/*
 * Keeps a player's weapons, points and perks, and charges for what is bought. Buying looks the
 * name up in the shared table, then restocks a held weapon or fills an empty slot; when the answer
 * is full, replacing a chosen slot is a separate call. Points are taken only once a purchase is
 * certain to go through. Perk extraction is started by one call and finished by polling another,
 * which hands the perk to the same routine that adds perks directly.
 */
#include "actors/inventory.h"

#include "actors/player.h"
#include "engine/log.h"
#include "engine/tick_clock.h"

namespace mirelune {

const char* to_string(Purchase p) {
    switch (p) {
        case Purchase::bought:
            return "bought";
        case Purchase::ammo:
            return "ammo";
        case Purchase::full:
            return "full";
        case Purchase::refused:
            return "refused";
    }
    return "refused";
}

Inventory::Inventory(Player& owner, std::shared_ptr<const Weapons_table> table, const Clock& clock_)
    : player(&owner), weapons_data(std::move(table)), clock(clock_) {
    weapons_inventory.resize(3);
    perks_inventory.resize(3);
}

Purchase Inventory::add_weapon(const std::string& weapon_name, Player& owner) {
    const WeaponRow* row = weapons_data->find(weapon_name);
    if (!row) {
        // Callers only name rows of the table; anything else buys nothing.
        log_line("[WARN] Arme inconnue : " + weapon_name);
        return Purchase::refused;
    }
    // A weapon already held is restocked, at the same price for every weapon.
    for (auto& slot : weapons_inventory) {
        if (!slot || slot->name != weapon_name) continue;
        if (points < RESTOCK_PRICE) return Purchase::refused;
        points -= RESTOCK_PRICE;
        slot->current_ammo = slot->magazine_size;
        slot->magazine = Weapon::SPARE_MAGAZINES;
        return Purchase::ammo;
    }
    const int price = row->price;
    // Price is checked before room: with every slot taken and 800 points against a price of 1000,
    // the answer is refused, not full.
    if (points < price) return Purchase::refused;
    for (auto& slot : weapons_inventory) {
        if (slot) continue;
        slot = std::make_unique<Weapon>(*row, owner);
        points -= price;
        return Purchase::bought;
    }
    return Purchase::full;
}

bool Inventory::replace_weapon(int slot, const std::string& weapon_name, Player& owner) {
    const WeaponRow* row = weapons_data->find(weapon_name);
    if (!row || slot < 0 || slot >= static_cast<int>(weapons_inventory.size())) return false;
    const int price = row->price;
    if (points < price) return false;
    auto fresh = std::make_unique<Weapon>(*row, owner);
    // The hand never points at a dropped weapon.
    if (owner.weapon == weapons_inventory[slot].get()) owner.weapon = fresh.get();
    // Frees the old weapon, so the hand has to be moved to the new one before this.
    weapons_inventory[slot] = std::move(fresh);
    points -= price;
    return true;
}

void Inventory::update_points(int delta) {
    points += delta;
}

bool Inventory::add_perks(int perks_id) {
    for (const auto& p : perks_inventory)
        if (p && p->id == perks_id) return false;
    for (auto& p : perks_inventory) {
        if (p) continue;
        p = std::make_unique<Perks>(perks_id, *player);
        p->active_perks();
        return true;
    }
    return false;
}

void Inventory::extract(int perks_id) {
    // A second call before completion replaces the perk and restarts the wait.
    _extract_perks_id = perks_id;
    _extract_start = clock.ticks_ms();
    _extracting = true;
}

bool Inventory::check_extract() {
    if (!_extracting) return false;
    // Started at 12000 ms, the extraction is still pending at 16999 and completes at 17000.
    if (clock.ticks_ms() - _extract_start < EXTRACT_TIME_MS) return false;
    // The heart is used up even when the perk cannot be added.
    add_perks(_extract_perks_id);
    _extracting = false;
    return true;
}

bool Inventory::holds(const Weapon* weapon) const {
    // Without this, null would match an empty slot, whose pointer is null too.
    if (!weapon) return false;
    for (const auto& slot : weapons_inventory)
        if (slot.get() == weapon) return true;
    return false;
}

}  // namespace mirelune
