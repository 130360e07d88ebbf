#pragma once
// Base of every object in the map's sprite group.
#include "engine/rect.h"

namespace mirelune {

struct Vec2 {
    double x = 0.0, y = 0.0;
    bool operator==(const Vec2&) const = default;
};

class Sprite {
  public:
    virtual ~Sprite() = default;

    Vec2 position;  // world position of the sprite's top-left corner
    // The sprite's size in world pixels (its picture's, which the presentation keeps).
    int width = 0, height = 0;
    Rect rect;  // width x height, top-left at the integer part of position
    Rect feet;  // half as wide as rect, int(12 * scale) high, on rect's bottom-centre
    double sprite_scale = 1.0;

    // Called once per frame by the group.
    virtual void update() {}
    // Remember the position to return to (start of the frame or of the update).
    void save_location() { old_position_ = position; }
    // Back to the saved position: the whole step is lost on both axes.
    virtual void move_back();
    // rect and feet recomputed from position and size.
    void sync_rect() { sync_rect_at(position); }
    // The same, with the rect's top-left at `top_left` (a sprite drawn away from its position).
    void sync_rect_at(Vec2 top_left);
    Vec2 old_position() const { return old_position_; }

  protected:
    Vec2 old_position_;
};

}  // namespace mirelune
