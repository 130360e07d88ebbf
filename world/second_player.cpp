/*
 * Picks a joining player's position by trying candidate top-left corners in a fixed order and
 * returning the first that passes one shared test. Each candidate is turned into the rect and feet
 * he would have there, so the check needs no sprite to exist yet.
 */
#include "world/second_player.h"

namespace mirelune {
namespace {
bool inside(const Rect& r, const Rect& bounds) {
    return r.left() >= bounds.left() && r.top() >= bounds.top() && r.right() <= bounds.right() &&
           r.bottom() <= bounds.bottom();
}
}  // namespace

Vec2 second_player_spawn(Vec2 start, const Rect& player1, int w, int h, double sprite_scale,
                         const std::vector<Rect>& walls, const std::vector<Rect>& crates,
                         const Rect& bounds, const Shared_view* view) {
    // The sprites' rule for the rect and the feet (Sprite::sync_rect_at).
    const auto free_at = [&](Vec2 at) {
        const Rect rect(static_cast<int>(at.x), static_cast<int>(at.y), w, h);
        // Half the sprite's width by 12 scaled pixels: a 40 pixel wide sprite at scale 2 gets feet
        // 20 by 24, resting on the rect's bottom edge.
        Rect feet(0, 0, rect.w / 2, static_cast<int>(12 * sprite_scale));
        feet.set_midbottom(rect.centerx(), rect.bottom());
        return inside(rect, bounds) && !rect.colliderect(player1) &&
               (!view || view->fits(rect, player1)) && feet.collidelist(walls) == -1 &&
               feet.collidelist(crates) == -1;
    };
    if (free_at(start)) return start;
    constexpr int D = SECOND_PLAYER_OFFSET;
    static constexpr int STEPS[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                        {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const auto& s : STEPS) {
        const Vec2 at{double(player1.x + s[0] * D), double(player1.y + s[1] * D)};
        if (free_at(at)) return at;
    }
    return start;
}

}  // namespace mirelune
