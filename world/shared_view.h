#pragma once
// Two players on one screen share one camera: it follows their midpoint, and a player's step
// stops at a margin from the view's edge, so that neither ever walks off the screen.
#include "engine/rect.h"
#include "engine/sprite.h"

namespace mirelune {

struct Shared_view {
    int width = 0, height = 0;  // the view, map pixels
    int margin = 0;             // map pixels kept between a player and the view's edge

    // The view of a window `screen_w` x `screen_h` at `zoom`, with `screen_margin` window
    // pixels kept clear (at least one map pixel).
    static Shared_view of_screen(int screen_w, int screen_h, int zoom, int screen_margin);
    // Where the camera looks: the midpoint of the two rects' centres.
    static Vec2 center(const Rect& a, const Rect& b);
    // Whether both rects fit the view with the margin on every side.
    bool fits(const Rect& a, const Rect& b) const;

    // The step of a player from `from` to `to` (his rect `mover` lies at `from`), held on each axis
    // where it would carry the two rects further apart than the view holds: the player stops at the
    // margin and slides along it. A step that brings two players already too far apart closer (a
    // respawn, a join) is kept whole.
    Vec2 limit_step(Vec2 from, Vec2 to, const Rect& mover, const Rect& other) const;
};

}  // namespace mirelune
