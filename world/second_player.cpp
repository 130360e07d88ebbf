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
                         const Rect& bounds) {
    // The player's own rule for his rect and feet.
    Sprite body;
    body.rect = Rect(0, 0, w, h);
    body.sprite_scale = sprite_scale;
    const auto free_at = [&](Vec2 at) {
        body.sync_rect_at(at);
        return inside(body.rect, bounds) && !body.rect.colliderect(player1) &&
               body.feet.collidelist(walls) == -1 && body.feet.collidelist(crates) == -1;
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
