#pragma once
// The zombie director: the map's spawn points, the zombies alive, and the
// current round's count, health and speed; it creates each wave and each boss.
#include <cstdint>
#include <memory>
#include <vector>

#include "actors/pathfinding.h"
#include "actors/zombie_entity.h"
#include "engine/sprite.h"

namespace mirelune {

class Clock;
class Sound_cues;

class Zombies_global {
  public:
    // Every zombie it makes strikes on `clock`, the world's, which outlives them.
    Zombies_global(Sound_cues* sound, const Clock& clock);

    // Stored for zombies created afterwards. The grid becomes a search engine
    // shared by every zombie of the map.
    void set_nav_data(Nav_grid nav);
    void set_nav_data(std::shared_ptr<Path_finder> finder);
    void set_sprite_scale(double scale) { _sprite_scale = scale; }

    // A wave of n ordinary zombies on the spawn points in turn, all at once.
    void generate_zombies(int n, const std::vector<Zombie_target>& players);
    // The game's waves enter a few at a time: queue_wave sets the n ordinary zombies still to
    // come, and each enter_wave brings up to ENTER_PER_SPAWNER of them in on every spawn point
    // (in turn, as generate_zombies places them), returning how many came in.
    void queue_wave(int n);
    int enter_wave(const std::vector<Zombie_target>& players);
    void generate_zombies(int n, Zombie_target player) { generate_zombies(n, std::vector{player}); }
    // One boss at spawn point `number` mod `spawners_number`.
    void generate_boss(const std::vector<Zombie_target>& players);
    void generate_boss(Zombie_target player) { generate_boss(std::vector{player}); }
    void update_spawner_number() { spawners_number = static_cast<int>(spawners.size()); }
    void kill_zombie(const Zombie_entity* zombie);
    // A new tick for the zombies' path searches: those that waited are answered first.
    void start_tick() {
        if (_nav) _nav->queue().start_tick(*_nav);
    }

    std::vector<std::shared_ptr<Zombie_entity>> zombies;  // creation order
    int to_enter = 0;                                     // the queued wave's zombies not yet in
    int entered = 0;             // the queued wave's zombies in so far: the next one's spawn point
    std::vector<Vec2> spawners;  // map order
    int spawners_number = 0;
    int number = 6;
    int64_t hp = 100;
    double speed = 0.1;
    Sound_cues* sound;
    std::shared_ptr<Path_finder> _nav;
    double _sprite_scale = 1.0;
    const Clock& clock;

    static constexpr int64_t BOSS_HP = 1000;
    static constexpr double BOSS_SPEED = 0.6;
    // A wave stacked on its spawn points costs its first tick a push for every pair of each
    // stack. Three a point a tick keeps the stacks small (a 5,000 wave's worst tick falls from
    // 26 to under 7 ms) and brings a round-100 wave of 924 in within 39 ticks on eight points.
    static constexpr int ENTER_PER_SPAWNER = 3;
};

}  // namespace mirelune
