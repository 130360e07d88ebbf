// The E key: buying at crates, the extractor, the boss heart; and death.
#include <cmath>
#include <functional>

#include "engine/clock.h"
#include "game/game.h"

namespace mirelune {
namespace {

// The held weapon of that name has a full magazine and every spare: a restock would add nothing.
bool ammo_full(const Inventory& inv, const std::string& name) {
    for (const auto& w : inv.weapons_inventory)
        if (w && w->name == name)
            return w->current_ammo >= w->magazine_size && w->magazine >= Weapon::SPARE_MAGAZINES;
    return false;
}

}  // namespace

bool Game::_near_object(double x, double y, double threshold) const {
    return world->near_object(x, y, threshold);
}

void Game::check_tool_recuperation() {
    show_tool_prompt = !tool_is_recup && _near_object(tool_position.x, tool_position.y);
}

void Game::check_perks_proximity() {
    show_perks_prompt =
        perks_on_map && _near_object(perks_utils->position.x, perks_utils->position.y);
}

void Game::update_buy_prompt() {
    const Inventory& inv = *player->inventory;
    _for_each_crate_weapon([&](const WeaponRow& row) {
        const std::string& name = row.name;
        show_buy_prompt = true;
        buy_prompt_weapon = name;
        buy_prompt_price = row.price;
        bool held = false, all_full = true;
        for (const auto& w : inv.weapons_inventory) {
            if (w && w->name == name) held = true;
            if (!w) all_full = false;
        }
        if (held && ammo_full(inv, name)) {
            buy_prompt_mode = "full";
            buy_prompt_price = 0;
        } else if (held) {
            buy_prompt_mode = "ammo";
            buy_prompt_price = 500;
        } else if (all_full) {
            buy_prompt_mode = "replace";
        } else {
            buy_prompt_mode = "buy";
        }
    });
}

void Game::_for_each_crate_weapon(const std::function<void(const WeaponRow&)>& visit) {
    // Every crate the feet stand in, every table row with its id, in map and table order.
    for (const BuyZone& zone : world->buy_zone) {
        if (!player->feet.colliderect(zone.rect)) continue;
        const auto id = zone.weapon_id();
        if (!id) continue;
        for (const WeaponRow& row : weapons_data->rows)
            if (row.id == *id) visit(row);
    }
}

void Game::interact() {
    Inventory& inv = *player->inventory;
    // Buy at every crate the feet stand in.
    _for_each_crate_weapon([&](const WeaponRow& row) {
        const std::string& name = row.name;
        // A restock that would add nothing takes nothing.
        if (ammo_full(inv, name)) {
            sound->play_error();
            return;
        }
        if (player->buy_weapon(name) != Purchase::full) return;
        get_active_weapon();  // brings the index back into range
        if (inv.replace_weapon(current_weapon_index, name, *player)) {
            player->weapon = inv.weapons_inventory[current_weapon_index].get();
            sound->play_purchase();
        } else {
            sound->play_error();
        }
    });
    // The tutorial sees what was bought.
    if (tutorial.is_active()) tutorial.notify_uzi_bought(inv);
    // The extractor.
    if (show_tool_prompt) {
        inv.extractor_tool = true;
        tool_is_recup = true;
        if (tutorial.is_active()) tutorial.notify_tool_picked();
    }
    // The heart.
    if (show_perks_prompt && inv.extractor_tool && !inv._extracting) inv.extract(perks_utils->id);
}

std::optional<Game::Extraction_result> Game::_finish_extraction() {
    return world->finish_extraction();
}

bool Game::_holds_perk(int perk_id) const {
    return world->holds_perk(perk_id);
}

void Game::update_extraction() {
    const auto done = _finish_extraction();
    if (!done) return;
    group->remove(perks_utils.get());
    perks_on_map = false;
    if (tutorial.is_active()) tutorial.notify_blood_extracted();
    _on_perk_extracted(done->perk_id, done->added);
}

void Game::_reseat_weapon_in_hand() {
    world->reseat_weapon_in_hand();
}

bool Game::_try_resurrection() {
    return world->try_resurrection();
}

void Game::check_player_death() {
    if (player_dead || player->health > 0) return;
    if (_try_resurrection()) return;
    player_dead = true;
    game_over = true;
    sound->stop();
}

void Game::_on_new_round() {
    if (player_dead) {
        player->health = 100;
        player_dead = false;
    }
}

void Game::_update_health_from_network(int64_t new_health) {
    if (new_health < _prev_health) _damage_flash_alpha = 220;
    _prev_health = new_health;
    player->health = new_health;
}

void Game::_on_perk_extracted(int, bool) {}

}  // namespace mirelune
