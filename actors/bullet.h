#pragma once
// A small projectile flying in world coordinates, through walls, until it
// hits a zombie or its lifetime runs out.
#include "engine/color.h"
#include "engine/rect.h"
#include "engine/sprite.h"

namespace mirelune {

class Canvas;

class Bullet {
  public:
    static constexpr double SPEED = 10.0;  // world pixels per frame
    static constexpr int LIFETIME = 150;   // frames
    static constexpr int RADIUS = 3;       // screen pixels, whatever the zoom
    static constexpr Color COLOR{255, 220, 50};

    // angle_deg: 0 = right, 90 = up (counter-clockwise on screen).
    Bullet(double world_x, double world_y, double angle_deg, int damage);

    void update();
    void draw(Canvas& surface, const Rect& view_rect, int zoom) const;
    bool is_alive() const { return alive; }

    Vec2 world_pos;
    Vec2 velocity;
    int damage = 0;
    int lifetime = LIFETIME;
    bool alive = true;
    bool _from_client = false;  // the co-op host made it from the client's shot
};

}  // namespace mirelune
