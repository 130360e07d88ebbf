#pragma once
// A sprite shown where the other machine says its object is: its position takes each reported
// point at once, and its drawn rect glides there over one message interval, or, on the client,
// along the host's stamped timeline a little in the past.
#include "engine/sprite.h"
#include "game/interpolation.h"
#include "game/playout.h"

namespace mirelune {

class Shown_sprite : public Sprite {
  public:
    // A new reported point; the rect glides there.
    void update_position(double x, double y);
    // Straight to (x, y), rect included: something that has just appeared.
    void place(double x, double y);
    // The rect follows the glide at the game clock's time.
    void update() override;
    // Where the glide shows the sprite now (the rect's top-left, before truncation).
    Vec2 shown_position() const;
    // Its owner's machine already keeps it out of walls.
    void move_back() override {}

    Interp_track track;
    // On the client: the host's stamped timeline that this sprite is shown on, and its points.
    // Without one the sprite glides with `track`.
    const Net_timeline* timeline = nullptr;
    Playout_track playout;

  protected:
    // The position just set joins the glide (or restarts it).
    void _follow(bool glide);
};

}  // namespace mirelune
