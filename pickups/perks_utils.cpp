#include "pickups/perks_utils.h"

#include "engine/errors.h"
#include "engine/image_cache.h"
#include "engine/paths.h"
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
    const int size = sprite_scale != 1.0 ? static_cast<int>(27 * sprite_scale) : 32;
    const PerkRow* row = perks_data->find(id);
    if (!row || !row->heart) {
        // A heart the table does not know (only a peer can ask for one): nothing drawn.
        image = Image();
        rect = Rect(static_cast<int>(position.x), static_cast<int>(position.y), size, size);
        feet = Rect(0, 0, size / 2, static_cast<int>(12 * sprite_scale));
        feet.set_midbottom(rect.centerx(), rect.bottom());
        return;
    }
    const std::string path = game_path("assets/perks/" + *row->heart);
    const Image& sheet = image_cache::get(path);
    image = image_cache::derived("heart:" + path + ":" + std::to_string(size), [&] {
        Image frame = sheet.subsurface(Rect(0, 0, 32, 32)).opaque();
        if (sprite_scale != 1.0) frame = frame.scaled(size, size);
        frame.set_colorkey(Color(0, 0, 0));
        return frame;
    });
    sync_rect();
    save_location();
}

void Perks_utils::update() {
    save_location();
    if (image) sync_rect();
}

}  // namespace mirelune
