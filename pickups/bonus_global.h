#pragma once
// The power-up director: creates items, tests pick-ups, runs and ends the
// timed effects.
#include <memory>
#include <string>
#include <vector>

#include "engine/data_tables.h"
#include "pickups/bonus.h"
#include "pickups/pickup_world.h"

namespace mirelune {

class Rng;
class Sound_cues;

class Bonus_global {
  public:
    Bonus_global(Zombies_global& zombies_global, Player& player, Pickup_world& game,
                 const Bonus_table& data, Sound_cues& sound, Rng& rng, double sprite_scale = 1.0);

    std::shared_ptr<Bonus> generate(double x, double y);
    void add_bonus(const std::shared_ptr<Bonus>& bonus);
    // The items `who` stands on (within 5 pixels) act on him and leave: those he took.
    std::vector<std::shared_ptr<Bonus>> check_recuperation(Player& who);
    std::vector<std::shared_ptr<Bonus>> check_recuperation() { return check_recuperation(*player); }
    // The timed effects whose time is up end: those that ended.
    std::vector<ActiveEffect> check_effects();
    // Items whose time on the ground is up (the game takes them off the map first).
    std::vector<std::shared_ptr<Bonus>> expired() const;
    void is_finished();
    void kill(const Bonus& bonus);

    const Bonus_table* data;  // the game's, which outlives the director
    std::vector<std::shared_ptr<Bonus>> bonus_active;
    int nb_active_bonus = 0;
    int bonus_id = 0;
    Zombies_global* zombies_global;
    Player* player;
    Pickup_world* game;
    Sound_cues* sound;
    Rng* rng;  // the world's: which power-up drops
    std::vector<ActiveEffect> active_effects;
    double sprite_scale;
};

}  // namespace mirelune
