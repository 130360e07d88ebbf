#pragma once
// A small projectile flying in world coordinates, through walls, until it
// hits a zombie or its lifetime runs out.
#include "engine/sprite.h"

namespace mirelune {

class Bullet {
  public:
    static constexpr double SPEED = 10.0;  // world pixels per frame
    static constexpr int LIFETIME = 150;   // frames

    // angle_deg: 0 = right, 90 = up (counter-clockwise on screen).
    Bullet(double world_x, double world_y, double angle_deg, int damage);

    void update();
    bool is_alive() const { return alive; }

    Vec2 world_pos;
    Vec2 velocity;
    int damage = 0;
    int lifetime = LIFETIME;
    bool alive = true;
    bool _from_client = false;  // the co-op host made it from the client's shot
};

}  // namespace mirelune
