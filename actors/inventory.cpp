#include "actors/inventory.h"

#include <filesystem>

#include "actors/player.h"
#include "engine/clock.h"
#include "engine/errors.h"
#include "engine/log.h"
#include "engine/paths.h"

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

void check_weapons_table(const ojson& table, const std::string& path) {
    if (!table.is_object()) throw AssetError(path, "un objet JSON est attendu");
    for (auto it = table.begin(); it != table.end(); ++it) check_weapon_row(it.key(), *it, path);
    for (const char* needed : {"Glock 17", "AK-47", "SPAS-12"})
        if (!table.contains(needed))
            throw AssetError(path, std::string("l'arme \"") + needed + "\" manque");
    if (table["Glock 17"]["price"].get<int>() > Inventory::START_POINTS)
        throw AssetError(path, "\"Glock 17\" coûte plus que les points de départ");
}

ojson load_weapons_table(const std::string& path) {
    ojson table = load_json_required(path);
    check_weapons_table(table, path);
    // Every row's image is required: a missing one fails now, not at the first purchase.
    for (const auto& row : table) {
        const std::string image = game_path("assets/weapons/" + row["category"].get<std::string>() +
                                            "/" + std::to_string(row["id"].get<int>()) + ".png");
        std::error_code ec;
        if (!std::filesystem::is_regular_file(image, ec))
            throw AssetError(image, "image d'arme introuvable");
    }
    return table;
}

Inventory::Inventory(Player& owner)
    : Inventory(owner, load_weapons_table(game_path("data/weapons.json"))) {}

Inventory::Inventory(Player& owner, ojson table) : player(&owner), weapons_data(std::move(table)) {
    weapons_inventory.resize(3);
    perks_inventory.resize(3);
}

const ojson* Inventory::row_of(const std::string& weapon_name) const {
    auto it = weapons_data.find(weapon_name);
    return it == weapons_data.end() ? nullptr : &*it;
}

Purchase Inventory::add_weapon(const std::string& weapon_name, Player& owner) {
    const ojson* row = row_of(weapon_name);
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
    const int price = (*row)["price"].get<int>();
    if (points < price) return Purchase::refused;
    for (auto& slot : weapons_inventory) {
        if (slot) continue;
        slot = std::make_unique<Weapon>(weapon_name, *row, owner);
        points -= price;
        return Purchase::bought;
    }
    return Purchase::full;
}

bool Inventory::replace_weapon(int slot, const std::string& weapon_name, Player& owner) {
    const ojson* row = row_of(weapon_name);
    if (!row || slot < 0 || slot >= static_cast<int>(weapons_inventory.size())) return false;
    const int price = (*row)["price"].get<int>();
    if (points < price) return false;
    auto fresh = std::make_unique<Weapon>(weapon_name, *row, owner);
    // The hand never points at a dropped weapon.
    if (owner.weapon == weapons_inventory[slot].get()) owner.weapon = fresh.get();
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
    _extract_perks_id = perks_id;
    _extract_start = now_ms();
    _extracting = true;
}

bool Inventory::check_extract() {
    if (!_extracting) return false;
    if (now_ms() - _extract_start < EXTRACT_TIME_MS) return false;
    // The heart is used up even when the perk cannot be added.
    add_perks(_extract_perks_id);
    _extracting = false;
    return true;
}

bool Inventory::holds(const Weapon* weapon) const {
    if (!weapon) return false;
    for (const auto& slot : weapons_inventory)
        if (slot.get() == weapon) return true;
    return false;
}

}  // namespace mirelune
