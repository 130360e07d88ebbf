#pragma once
// A player's avatar in the rules: walk cycle, left/right facing, speed, health, and the
// inventory through which he buys weapons. Its pictures are the presentation's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/inventory.h"
#include "engine/sprite.h"

namespace mirelune {

class Sound_cues;
class Weapon;

// The keyboard's bindings (SDL keycodes); the defaults are Z, Q, S, D to move, R, E, A and F
// to reload, use and change weapons, Space to pause and F1 for the debug overlay.
struct Controls {
    int up = 122;
    int left = 113;
    int down = 115;
    int right = 100;
    int reload = 114;
    int interact = 101;
    int prev_weapon = 97;
    int next_weapon = 102;
    int pause = 32;
    int debug = 0x4000003A;  // SDLK_F1
};

// The directions held for one tick.
struct Movement_keys {
    bool up = false, left = false, down = false, right = false;
};

class Player : public Sprite {
  public:
    static constexpr int FRAME = 32;       // side of a frame of the player's sheets
    static constexpr int FRAMES = 8;       // frames of a sheet
    static constexpr int WALK_FRAMES = 6;  // frames of the walk cycle

    // int(FRAME * sprite_scale) square; buys the starting "Glock 17" into slot 0 from the
    // starting points, from the weapons table the game loaded (tests hand small ones). His
    // timers run on `clock`, his world's.
    Player(double x, double y, Sound_cues& sound, const Clock& clock, double sprite_scale,
           std::shared_ptr<const Weapons_table> weapons_table);

    void set_facing(int direction);
    void change_animation();
    void move(double dx, double dy);
    void update() override;
    void move_back() override;
    Purchase buy_weapon(const std::string& weapon_name);

    // The held directions of one tick, in the fixed order up, left, down, right
    // (save_location is the caller's, at the start of the tick).
    void handle_movement(const Movement_keys& held);

    int facing = 1;     // +1 right, -1 left
    int direction = 0;  // index of the walk frame shown
    int direction_counter = 1;
    double speed = 3.0;
    int64_t health = 100;
    int64_t max_health = 100;
    std::unique_ptr<Inventory> inventory;
    Weapon* weapon = nullptr;  // the weapon in hand, one of the inventory's
    Sound_cues* sound;
    int64_t _resurrection_end = 0;

  private:
    void init(double x, double y);
};

}  // namespace mirelune
