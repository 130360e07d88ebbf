// The interact button: buying at crates, the extractor, the boss heart; and death. The world
// keeps the rules; these run them for slot 0 and take their events.
#include "game/game.h"

namespace mirelune {

bool Game::_near_object(double x, double y, double threshold) const {
    return world->near_object(x, y, threshold);
}

void Game::check_tool_recuperation() {
    world->check_tool_recuperation();
}

void Game::check_perks_proximity() {
    world->check_perks_proximity();
}

void Game::update_buy_prompt() {
    world->update_buy_prompt();
}

void Game::interact() {
    world->interact();
    _handle_events();
}

std::optional<Game::Extraction_result> Game::_finish_extraction() {
    return world->finish_extraction();
}

bool Game::_holds_perk(int perk_id) const {
    return world->holds_perk(perk_id);
}

void Game::update_extraction() {
    world->update_extraction();
    _handle_events();
}

void Game::_reseat_weapon_in_hand() {
    world->reseat_weapon_in_hand();
}

bool Game::_try_resurrection() {
    return world->try_resurrection();
}

void Game::check_player_death() {
    world->check_deaths();
    _handle_events();
}

void Game::_update_health_from_network(int64_t new_health) {
    if (new_health < _prev_health) _damage_flash_alpha = 220;
    _prev_health = new_health;
    player->health = new_health;
}

void Game::_on_perk_extracted(int, bool) {}

}  // namespace mirelune
