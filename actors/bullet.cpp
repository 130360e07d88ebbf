#include "actors/bullet.h"

#include <cmath>

#include "engine/window.h"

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

void Bullet::draw(Canvas& surface, const Rect& view_rect, int zoom) const {
    const int sx = static_cast<int>((world_pos.x - view_rect.left()) * zoom);
    const int sy = static_cast<int>((world_pos.y - view_rect.top()) * zoom);
    surface.draw_circle(sx, sy, RADIUS, COLOR);
}

}  // namespace mirelune
