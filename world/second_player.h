#pragma once
// Where a second player appears when he joins a game on the same screen.
#include <vector>

#include "engine/rect.h"
#include "engine/sprite.h"
#include "world/shared_view.h"

namespace mirelune {

// How far from player 1 the second player appears when the start point is taken: the
// distance the network partner stands from the host at the start.
inline constexpr int SECOND_PLAYER_OFFSET = 48;

// The top-left position for player 2, whose sprite is `w` x `h` at `sprite_scale`: the map's
// start point when his feet are free there (no wall, no crate, inside the map) and he does not
// stand on player 1 (and, given a shared `view`, both fit it: player 1 may have walked far from
// the start); else the first such spot SECOND_PLAYER_OFFSET pixels from player 1 (right, left,
// below, above, then the diagonals); else, with nowhere free, the start point.
Vec2 second_player_spawn(Vec2 start, const Rect& player1, int w, int h, double sprite_scale,
                         const std::vector<Rect>& walls, const std::vector<Rect>& crates,
                         const Rect& bounds, const Shared_view* view = nullptr);

}  // namespace mirelune
