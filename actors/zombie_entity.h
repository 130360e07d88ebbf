#pragma once
// One zombie: its walk cycle, the choice of the player it hunts, the chase (straight or along
// a path) and the melee strike. Its pictures are the presentation's.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/pathfinding.h"
#include "engine/sprite.h"

namespace mirelune {

class Clock;
class Sound_cues;

// Something a zombie hunts: its sprite gives the position (top-left corner),
// `health` is what a strike lowers. Both outlive the zombies.
struct Zombie_target {
    const Sprite* sprite = nullptr;
    int64_t* health = nullptr;
};

class Zombie_entity : public Sprite {
  public:
    static constexpr int FRAME = 32;  // side of a frame of the zombies' sheets, boss's too
    static constexpr double attack_range = 30.0;  // world pixels between top-left corners
    static constexpr int64_t damage = 25;
    static constexpr int64_t attack_cooldown = 500;  // milliseconds

    // Its strikes run on `clock`, its world's, which outlives it.
    Zombie_entity(double x, double y, int64_t hp, double speed, std::vector<Zombie_target> players,
                  Sound_cues* sound, const Clock& clock, std::string type,
                  std::shared_ptr<Path_finder> nav = nullptr, double sprite_scale = 1.0);
    Zombie_entity(double x, double y, int64_t hp, double speed, Zombie_target player,
                  Sound_cues* sound, const Clock& clock, std::string type,
                  std::shared_ptr<Path_finder> nav = nullptr, double sprite_scale = 1.0);

    void update() override;
    void move_back() override { Sprite::move_back(); }
    void loose_hp(int64_t n) { hp -= n; }

    void follow_player();
    void attack_player();
    void change_animation();
    // The nearest target by distance between top-left corners; ties to the
    // earlier one. {nullptr, 0} when there is none.
    std::pair<const Zombie_target*, double> _nearest_player() const;

    int64_t hp;
    double speed;
    Sound_cues* sound;  // may be null: then strikes are silent
    std::string type;
    std::vector<Zombie_target> players;
    int64_t net_id = 0;  // co-op host: the id its "state" gives this zombie, 0 until then
    int direction = 0;
    int direction_counter = 1;
    int64_t last_attack = 0;
    // Whether it has struck yet: the first strike needs no wait, even in the
    // first half second of the game clock.
    bool has_attacked = false;
    // The point steered along paths, from the top-left corner: the centre of
    // the feet, the part that walls stop. Steering the corner itself would walk
    // the feet into walls below and to the right of a path and hold the zombie
    // there for good.
    double _nav_dx = 0.0, _nav_dy = 0.0;
    std::shared_ptr<Path_finder> _nav;
    Path_follower _path;  // the cells still to walk, and `timer`: frames since the last search
    const Clock* clock;   // of its strikes: its world's, never null
};

}  // namespace mirelune
