/*
 * Derives both rectangles from a fractional position, again when a step is undone.
 */
#include "engine/sprite.h"

namespace mirelune {

void Sprite::sync_rect_at(Vec2 top_left) {
    rect = Rect(static_cast<int>(top_left.x), static_cast<int>(top_left.y), width, height);
    const int fw = rect.w / 2;
    const int fh = static_cast<int>(12 * sprite_scale);
    feet = Rect(0, 0, fw, fh);
    feet.set_midbottom(rect.centerx(), rect.bottom());
}

void Sprite::move_back() {
    position = old_position_;
    // Otherwise rect and feet would stay at the abandoned step.
    sync_rect();
}

}  // namespace mirelune
