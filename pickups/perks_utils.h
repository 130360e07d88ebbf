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
    // The heart's side in world pixels at a sprite scale.
    static int heart_size(double sprite_scale) {
        return sprite_scale != 1.0 ? static_cast<int>(27 * sprite_scale) : 32;
    }
    // The heart of `id` shown: its size, with rect and feet at `position`.
    void set_info();
    void update() override;

    const Perks_table* perks_data;
    int id = 0;
};

}  // namespace mirelune
