#pragma once
// The boss heart on the map, and the perk table in memory.
#include "engine/data_tables.h"
#include "engine/sprite.h"

namespace mirelune {

class Rng;

class Perks_utils : public Sprite {
  public:
    // `perks_data` is the game's perk table, which outlives the heart.
    Perks_utils(const Perks_table& perks_data, double x, double y, double sprite_scale = 1.0);

    // A random perk id from 1 to 5 drawn from the world's generator, stored in `id`.
    int generate_perks(Rng& rng);
    // The heart picture of `id`, with rect and feet at `position`.
    void set_info();
    void update() override;

    const Perks_table* perks_data;
    int id = 0;
};

}  // namespace mirelune
