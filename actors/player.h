#pragma once
// The local player's avatar: walk animation, left/right facing, speed,
// health, and the inventory through which he buys weapons.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/inventory.h"
#include "engine/input.h"
#include "engine/sprite.h"

namespace mirelune {

class Sound;
class Weapon;

// Movement keys (SDL keycodes); the defaults are Z, Q, S, D.
struct Controls {
    int up = 122;
    int left = 113;
    int down = 115;
    int right = 100;
};

class Player : public Sprite {
  public:
    static constexpr int FRAME = 32;
    static constexpr int FRAMES = 8;       // frames cut from the sheet
    static constexpr int WALK_FRAMES = 6;  // frames of the walk cycle

    // Loads assets/player/player.png (AssetError when missing) and buys the
    // starting "Glock 17" into slot 0 from the starting points, from the weapons
    // table of the game directory.
    Player(double x, double y, Sound& sound, double sprite_scale = 1.0);
    // Same with the weapons table the game loaded (tests hand small ones).
    Player(double x, double y, Sound& sound, double sprite_scale,
           std::shared_ptr<const Weapons_table> weapons_table);

    void set_facing(int direction);
    void change_animation();
    void move(double dx, double dy);
    void update() override;
    void move_back() override;
    Purchase buy_weapon(const std::string& weapon_name);

    // The held movement keys of one frame, in the fixed order up, left, down,
    // right (save_location is the caller's, at the start of the frame).
    void set_controls(const Controls& c) { controls = c; }
    // Cuts the walk frames from the sheet at `path` (assets/player/player.png at first).
    void wear_sheet(const std::string& path);
    void handle_movement(const InputSnapshot& input);

    std::vector<Image> images;          // the walk frames, facing right
    std::vector<Image> images_flipped;  // the same, mirrored
    int facing = 1;                     // +1 right, -1 left
    int direction = 0;                  // index of the walk frame shown
    int direction_counter = 1;
    double speed = 3.0;
    int64_t health = 100;
    int64_t max_health = 100;
    std::unique_ptr<Inventory> inventory;
    Weapon* weapon = nullptr;  // the weapon in hand, one of the inventory's
    Sound* sound;
    int64_t _resurrection_end = 0;
    Controls controls;

  private:
    void init(double x, double y);
    void show_frame();
};

}  // namespace mirelune
