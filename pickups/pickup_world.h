#pragma once
// What an item's effect may do to the world it lies in. The game implements it, so the pickups
// never reach up into the game itself.
#include <cstdint>
#include <memory>
#include <string>

namespace mirelune {

class Bonus;
class Player;
class Zombie_entity;

struct ActiveEffect {
    std::string type;  // "carnage" or "invicible"
    int64_t end_time = 0;
    int64_t original_health = 0;
    Player* target = nullptr;  // whose health an invincibility gives back (null: the director's)
};

class Pickup_world {
  public:
    virtual void del_zombie(const std::shared_ptr<Zombie_entity>& zombie) = 0;
    virtual void del_bonus(Bonus& bonus) = 0;
    // Starts a timed effect; the power-up director ends it.
    virtual void add_effect(const ActiveEffect& effect) = 0;
    // The world's clock in milliseconds: effects start and end on it.
    virtual int64_t world_ms() const = 0;

  protected:
    ~Pickup_world() = default;
};

}  // namespace mirelune
