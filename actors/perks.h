#pragma once
// One held perk, and what it does to its player when gained and when lost.
namespace mirelune {

class Player;

class Perks {
  public:
    Perks(int perks_id, Player& owner) : id(perks_id), player(&owner) {}

    void active_perks();
    void stop_perks();

    void resurection() {}
    void speed();
    void double_shoot();
    void resistance();
    void fourth_weapon();
    void freeze() {}

    int id;
    Player* player;
};

}  // namespace mirelune
