#pragma once
// A power-up item lying on the ground, and its four effects.
#include <string>

#include "engine/data_tables.h"
#include "engine/sprite.h"

namespace mirelune {

class Pickup_world;
class Player;
class Zombies_global;

class Bonus : public Sprite {
  public:
    static constexpr int LIFETIME_FRAMES = 1800;
    static constexpr int FRAME = 32;  // side of a frame of the power-ups' sheets

    Bonus(Zombies_global& zombies_global, Player& player, Pickup_world& game, int id,
          const BonusRow& row, double x, double y, double sprite_scale = 1.0);

    void update() override;
    void execute();
    void carnage();
    void full_ammo();
    void invicible();
    void annihilation();
    const std::string& type() const { return bonus.type; }

    int id;
    BonusRow bonus;
    Zombies_global* zombies_global;
    Player* player;
    Pickup_world* game;
    int duration = LIFETIME_FRAMES;
};

}  // namespace mirelune
