/*
 * Places a boss heart and draws its perk id; set_info() then gives it its size.
 */
#include "pickups/perks_utils.h"

#include "engine/random.h"

namespace mirelune {

Perks_utils::Perks_utils(const Perks_table& table, double x, double y, double scale)
    : perks_data(&table) {
    sprite_scale = scale;
    position = {x, y};
    save_location();
}

int Perks_utils::generate_perks(Rng& rng) {
    id = rng.randint(1, 5);
    return id;
}

void Perks_utils::set_info() {
    // A scale of 2.0 gives a side of 54, but exactly 1.0 gives 32, not 27.
    width = height = heart_size(sprite_scale);
    sync_rect();
    save_location();
}

void Perks_utils::update() {
    save_location();
    if (width > 0) sync_rect();
}

}  // namespace mirelune
