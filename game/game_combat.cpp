// Bullets against zombies, kills and power-up drops: the world's, then their events.
#include "game/game.h"

namespace mirelune {

void Game::_check_bullet_hits() {
    world->check_bullet_hits();
    _handle_events();
}

void Game::del_zombie(const std::shared_ptr<Zombie_entity>& zombie) {
    world->del_zombie(zombie);
    _handle_events();
}

void Game::spawn_bonus(double x, double y) {
    world->spawn_bonus(x, y);
    _handle_events();
}

}  // namespace mirelune
