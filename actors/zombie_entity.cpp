/*
 * Runs one zombie frame by frame: it walks toward the nearest living target and strikes when close
 * enough. update() saves the location before the step, then walks, strikes and syncs the
 * rectangles, so strike range is measured from the position just reached. Walking and striking
 * each choose their target afresh from the shared players' positions and health.
 */
#include "actors/zombie_entity.h"

#include <cmath>

#include "engine/sound_cues.h"
#include "engine/tick_clock.h"

namespace mirelune {

Zombie_entity::Zombie_entity(double x, double y, int64_t hp_, double speed_,
                             std::vector<Zombie_target> players_, Sound_cues* sound_,
                             const Clock& clock_, std::string type_,
                             std::shared_ptr<Path_finder> nav, double scale)
    : hp(hp_),
      speed(speed_),
      sound(sound_),
      type(std::move(type_)),
      players(std::move(players_)),
      _nav(std::move(nav)),
      clock(&clock_) {
    sprite_scale = scale;
    width = height = static_cast<int>(FRAME * scale);
    position = {x, y};
    save_location();
    sync_rect();
    // Taken after sync_rect() because both offsets are read from the placed rectangles. They are
    // measured once, so a later change of scale would leave them stale.
    _nav_dx = feet.centerx() - rect.x;
    _nav_dy = feet.y + feet.h / 2.0 - rect.y;
}

Zombie_entity::Zombie_entity(double x, double y, int64_t hp_, double speed_, Zombie_target player,
                             Sound_cues* sound_, const Clock& clock_, std::string type_,
                             std::shared_ptr<Path_finder> nav, double scale)
    : Zombie_entity(x, y, hp_, speed_, std::vector<Zombie_target>{player}, sound_, clock_,
                    std::move(type_), std::move(nav), scale) {}

// The returned pointer refers into `players`, so it holds only until that vector changes.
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
    // Without a finder, or when follow() returns false, the zombie walks straight. Dividing by d
    // makes the step `speed` long: 30 across and 40 down at speed 0.5 moves 0.3 and 0.4.
    if (!on_path) {
        position.x += (tp.x - position.x) / d * speed;
        position.y += (tp.y - position.y) / d * speed;
    }
    change_animation();
}

void Zombie_entity::attack_player() {
    const auto [target, d] = _nearest_player();
    if (!target || d >= attack_range) return;
    const int64_t now = clock->ticks_ms();
    // The wait must be exceeded: after a strike at 1000 ms, 1500 is still refused and 1501 passes.
    if (has_attacked && now - last_attack <= attack_cooldown) return;
    if (sound) sound->play_zombie_attack();
    if (target->health) *target->health -= damage;
    last_attack = now;
    has_attacked = true;
}

void Zombie_entity::change_animation() {
    direction_counter += 1;
    // Counting from 1, the first change comes on the ninth call, then every tenth; `direction`
    // wraps from 5 to 0.
    if (direction_counter % 10 == 0) {
        direction = (direction + 1) % 6;
    }
}

}  // namespace mirelune
