#include "actors/bullet.h"

#include <cmath>

namespace mirelune {

Bullet::Bullet(double world_x, double world_y, double angle_deg, int damage_)
    : world_pos{world_x, world_y}, damage(damage_) {
    const double a = angle_deg * M_PI / 180.0;
    // The aim is measured with y upward; the world has y downward.
    velocity = {std::cos(a) * SPEED, -std::sin(a) * SPEED};
}

void Bullet::update() {
    world_pos.x += velocity.x;
    world_pos.y += velocity.y;
    lifetime -= 1;
    if (lifetime <= 0) alive = false;
}

}  // namespace mirelune
