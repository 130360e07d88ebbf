// Bullets against zombies, kills, power-up drops and removals.
#include "game/game.h"

namespace mirelune {

void Game::_check_bullet_hits() {
    bool indexed = false;
    for (Bullet& bullet : bullets) {
        if (!bullet.alive) continue;
        if (!indexed) {
            _hits.build(zombies->zombies);  // zombies stand still while bullets are tested
            indexed = true;
        }
        const double bx = bullet.world_pos.x, by = bullet.world_pos.y;
        const int px = static_cast<int>(bx), py = static_cast<int>(by);
        // The first zombie of the list whose hit box holds the bullet.
        const int32_t zi = _hits.first_hit(px, py);
        if (zi < 0) continue;
        {
            // Held while it is taken off the list.
            const std::shared_ptr<Zombie_entity> zombie = zombies->zombies[size_t(zi)];
            zombie->loose_hp(bullet.damage);
            bullet.alive = false;
            if (zombie->hp <= 0) {
                // Only the next "state" reads them: single play and a host whose partner has
                // gone never send one, so the oldest go beyond what any state can carry.
                if (_pending_deaths.size() >= MAX_PENDING_DEATHS)
                    _pending_deaths.erase(_pending_deaths.begin(),
                                          _pending_deaths.begin() + MAX_PENDING_DEATHS / 2);
                _pending_deaths.push_back(
                    {zombie->position.x, zombie->position.y, zombie->type, zombie->sprite_scale});
                auto strip = _death_sheets.find(zombie->type);
                if (strip != _death_sheets.end()) {
                    _death_anims.emplace_back(strip->second, zombie->position.x, zombie->position.y,
                                              map_renderer->zoom(), zombie->sprite_scale);
                }
                if (zombie->type == "boss") {
                    perks_utils->position = {bx, by};
                    perks_utils->generate_perks(world->rng);
                    perks_utils->set_info();
                    group->add(perks_utils);
                    perks_on_map = true;
                }
                _hits.remove(zi);
                del_zombie(zombie);
                check_bonus(bx, by);
                award_kill_points(bullet);
            }
        }
    }
}

void Game::award_kill_points(const Bullet& bullet) {
    (void)bullet;  // the co-op host forwards the client's kills instead
    player->inventory->update_points(100);
}

void Game::del_zombie(const std::shared_ptr<Zombie_entity>& zombie) {
    const bool was_boss = zombie->type == "boss";
    zombies->kill_zombie(zombie.get());
    group->remove(zombie.get());
    ++kill_counter;
    if (tutorial.is_active()) {
        tutorial.notify_kill(kill_counter);
        if (was_boss) tutorial.notify_boss_killed();
    }
}

void Game::check_bonus(double x, double y) {
    if (kill_counter % 10 == 0) spawn_bonus(x, y);
}

void Game::spawn_bonus(double x, double y) {
    auto item = bonus->generate(x, y);
    bonus->add_bonus(item);
    generate_bonus_item();
}

void Game::generate_bonus_item() {
    for (const auto& b : bonus->bonus_active)
        if (!group->has(b.get())) group->add(b);
}

void Game::del_bonus(Bonus& b) {
    group->remove(&b);
}

void Game::add_effect(const ActiveEffect& effect) {
    bonus->active_effects.push_back(effect);
}

}  // namespace mirelune
