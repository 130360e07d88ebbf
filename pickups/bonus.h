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

    Bonus(Zombies_global& zombies_global, Player& player, Pickup_world& game, int id,
          const BonusRow& row, double x, double y, double sprite_scale = 1.0);

    // The shown frame of the row's kind at a sprite scale, made once for the whole program;
    // throws AssetError when the image cannot be read.
    static const Image& item_image(const BonusRow& row, double sprite_scale);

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
