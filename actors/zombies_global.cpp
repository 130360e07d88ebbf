/*
 * Creates zombies on the map's spawn points and keeps them in one list until they are killed. A
 * wave comes either all at once, or through queue_wave() followed by repeated enter_wave() calls
 * that draw `to_enter` down to zero. Ordinary zombies take `hp` and `speed` as they stand at
 * creation, so the round's values must be set before they enter.
 */
#include "actors/zombies_global.h"

#include <algorithm>

namespace mirelune {

Zombies_global::Zombies_global(Sound_cues* sound_, const Clock& clock_)
    : sound(sound_), clock(clock_) {}

void Zombies_global::set_nav_data(Nav_grid nav) {
    // Zombies already made keep their own shared pointer to the earlier finder, which therefore
    // lives as long as they do.
    _nav = std::make_shared<Path_finder>(std::move(nav));
}

void Zombies_global::set_nav_data(std::shared_ptr<Path_finder> finder) {
    _nav = std::move(finder);
}

void Zombies_global::generate_zombies(int n, const std::vector<Zombie_target>& players) {
    update_spawner_number();
    // A map without spawn points has nowhere to put a zombie: the wave is empty.
    if (spawners_number == 0) return;
    // A negative n counts as zero here, since adding it to the unsigned size would wrap to a huge
    // number.
    zombies.reserve(zombies.size() + std::max(0, n));
    for (int i = 0; i < n; ++i) {
        const Vec2 at = spawners[i % spawners_number];
        zombies.push_back(std::make_shared<Zombie_entity>(at.x, at.y, hp, speed, players, sound,
                                                          clock, "german", _nav, _sprite_scale));
    }
}

void Zombies_global::queue_wave(int n) {
    update_spawner_number();
    // A map without spawn points has nowhere to put a zombie: the wave is empty.
    to_enter = spawners_number == 0 ? 0 : std::max(0, n);
    entered = 0;
}

int Zombies_global::enter_wave(const std::vector<Zombie_target>& players) {
    update_spawner_number();
    if (spawners_number == 0) to_enter = 0;
    // With eight points and 50 queued, successive calls bring in 24, 24 and 2.
    const int n = std::min(to_enter, ENTER_PER_SPAWNER * spawners_number);
    zombies.reserve(zombies.size() + size_t(n));
    for (int i = 0; i < n; ++i) {
        const Vec2 at = spawners[size_t(entered % spawners_number)];
        ++entered;
        zombies.push_back(std::make_shared<Zombie_entity>(at.x, at.y, hp, speed, players, sound,
                                                          clock, "german", _nav, _sprite_scale));
    }
    to_enter -= n;
    return n;
}

void Zombies_global::generate_boss(const std::vector<Zombie_target>& players) {
    update_spawner_number();
    if (spawners_number == 0) return;
    // A negative count (only if set by hand) still picks a valid point.
    const int i = ((number % spawners_number) + spawners_number) % spawners_number;
    // With four points, number 6 gives index 2 and -1 gives index 3.
    const Vec2 at = spawners[i];
    zombies.push_back(std::make_shared<Zombie_entity>(at.x, at.y, BOSS_HP, BOSS_SPEED, players,
                                                      sound, clock, "boss", _nav, _sprite_scale));
}

void Zombies_global::kill_zombie(const Zombie_entity* zombie) {
    // Matches by address; an unknown or null pointer removes nothing. Erasing shifts later
    // elements, so don't call this while iterating over `zombies`.
    auto it = std::find_if(zombies.begin(), zombies.end(),
                           [&](const auto& z) { return z.get() == zombie; });
    if (it != zombies.end()) zombies.erase(it);
}

}  // namespace mirelune
