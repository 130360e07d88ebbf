#include "actors/zombie_entity.h"

#include <cmath>
#include <map>
#include <tuple>

#include "audio/sound.h"
#include "engine/clock.h"
#include "engine/color.h"
#include "engine/image_cache.h"
#include "engine/paths.h"

namespace mirelune {

std::shared_ptr<const Zombie_frames> zombie_frames(const std::string& type, double sprite_scale) {
    // A wave creates hundreds of zombies in one frame: cut the sheet once.
    static std::map<std::tuple<std::string, double>, std::shared_ptr<const Zombie_frames>> cache;
    const std::string path = game_path("assets/npc/zombies/" + type + ".png");
    auto key = std::make_tuple(path, sprite_scale);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    const Image& sheet = image_cache::get(path);
    auto frames = std::make_shared<Zombie_frames>();
    const int side = static_cast<int>(32 * sprite_scale);
    for (int i = 0; i < 8; ++i) {
        Image frame = sheet.subsurface(Rect(i * 32, 0, 32, 32)).opaque();
        if (sprite_scale != 1.0) frame = frame.scaled(side, side);
        frame.set_colorkey(Color{0, 0, 0, 255});
        (*frames)[i] = frame;
    }
    cache.emplace(key, frames);
    return frames;
}

Zombie_entity::Zombie_entity(double x, double y, int64_t hp_, double speed_,
                             std::vector<Zombie_target> players_, Sound* sound_, std::string type_,
                             std::shared_ptr<Path_finder> nav, double scale)
    : hp(hp_),
      speed(speed_),
      sound(sound_),
      type(std::move(type_)),
      players(std::move(players_)),
      _nav(std::move(nav)) {
    sprite_scale = scale;
    images = zombie_frames(type, scale);
    image = (*images)[0];
    position = {x, y};
    save_location();
    sync_rect();
    _nav_dx = feet.centerx() - rect.x;
    _nav_dy = feet.y + feet.h / 2.0 - rect.y;
}

Zombie_entity::Zombie_entity(double x, double y, int64_t hp_, double speed_, Zombie_target player,
                             Sound* sound_, std::string type_, std::shared_ptr<Path_finder> nav,
                             double scale)
    : Zombie_entity(x, y, hp_, speed_, std::vector<Zombie_target>{player}, sound_, std::move(type_),
                    std::move(nav), scale) {}

std::pair<const Zombie_target*, double> Zombie_entity::_nearest_player() const {
    const Zombie_target* best = nullptr;
    double best_d = 0.0;
    for (const Zombie_target& t : players) {
        // A dead player is no target until he comes back: the zombies turn to whoever still lives.
        if (!t.sprite || (t.health && *t.health <= 0)) continue;
        const double dx = t.sprite->position.x - position.x;
        const double dy = t.sprite->position.y - position.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (!best || d < best_d) {
            best = &t;
            best_d = d;
        }
    }
    return {best, best_d};
}

void Zombie_entity::update() {
    save_location();
    follow_player();
    attack_player();
    sync_rect();
}

void Zombie_entity::follow_player() {
    const auto [target, d] = _nearest_player();
    // Standing on the target's exact point: no direction to walk in.
    if (!target || d == 0.0) return;
    const Vec2 tp = target->sprite->position;
    const bool on_path =
        _nav && _path.follow(*_nav, position.x, position.y, tp.x, tp.y, speed, _nav_dx, _nav_dy);
    if (!on_path) {
        position.x += (tp.x - position.x) / d * speed;
        position.y += (tp.y - position.y) / d * speed;
    }
    change_animation();
}

void Zombie_entity::attack_player() {
    const auto [target, d] = _nearest_player();
    if (!target || d >= attack_range) return;
    const int64_t now = clock ? clock->ticks_ms() : now_ms();
    if (has_attacked && now - last_attack <= attack_cooldown) return;
    if (sound) sound->play_zombie_attack();
    if (target->health) *target->health -= damage;
    last_attack = now;
    has_attacked = true;
}

void Zombie_entity::change_animation() {
    direction_counter += 1;
    if (direction_counter % 10 == 0) {
        direction = (direction + 1) % 6;
        image = (*images)[direction];
    }
}

}  // namespace mirelune
