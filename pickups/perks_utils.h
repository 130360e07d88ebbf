#pragma once
// The boss heart on the map, and the perk table in memory.
#include "engine/json_file.h"
#include "engine/sprite.h"

namespace mirelune {

class Perks_utils : public Sprite {
  public:
    Perks_utils(double x, double y, double sprite_scale = 1.0);

    // A random perk id from 1 to 5, stored in `id`.
    int generate_perks();
    // The heart picture of `id`, with rect and feet at `position`.
    void set_info();
    void update() override;

    ojson perks_data;
    int id = 0;
};

}  // namespace mirelune
