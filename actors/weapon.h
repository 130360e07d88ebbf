#pragma once
// The weapon in a player's hand: magazine and spare magazines, reload, the three firing
// modes and the aim that follows the mouse on the facing side. Its picture, placement at the
// hand and messages are the presentation's (game/weapon_view.h).
#include <optional>
#include <string>
#include <utility>

#include "actors/bullet.h"
#include "engine/data_tables.h"

namespace mirelune {

class Player;

class Weapon {
  public:
    static constexpr int RELOAD_TIME = 90;  // frames
    static constexpr int SPARE_MAGAZINES = 5;
    static constexpr int BURST_ID = 32;  // the weapon that fires three-round bursts
    static constexpr int BURST_SHOTS = 3;
    static constexpr int BURST_SPACING = 4;  // frames

    // A weapon of the row's kind.
    Weapon(const WeaponRow& row, Player& player);

    // held: the left button is down now; just_pressed: a press came this frame.
    std::optional<Bullet> try_fire(bool held, bool just_pressed);
    void reload();
    // Once per frame for the weapon in hand, after try_fire: timers, then the aim from the
    // holder's centre at the point `aim` (world pixels), kept to the facing side.
    void update(Vec2 holder_centre, Vec2 aim);

    std::string name;
    int id = 0;
    std::string category;
    int damage = 0;
    int magazine_size = 0;
    bool automatic = false;
    int price = 0;
    std::string sound;

    int current_ammo = 0;
    int magazine = SPARE_MAGAZINES;
    Player* player;
    bool reloading = false;
    int reload_timer = 0;
    static constexpr int FIRE_RATE = 6;  // frames between shots of an automatic weapon
    int fire_rate = FIRE_RATE;
    int _fire_timer = 0;
    int _burst_remaining = 0;
    int _burst_timer = 0;

    double angle = 0.0;  // degrees: 0 right, 90 up, -90 down, 180 left
};

}  // namespace mirelune
