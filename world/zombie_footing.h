#pragma once
// Where a zombie's feet may stand: inside the map and clear of every wall and
// weapon crate. Separation asks it before pushing a zombie, and the safety net
// uses it to bring back a zombie whose feet ended up inside something.
#include <optional>
#include <vector>

#include "actors/pathfinding.h"
#include "engine/rect.h"
#include "engine/sprite.h"

namespace mirelune {

class Zombie_footing {
  public:
    Zombie_footing() = default;
    // `nav` (may be null) is only read by `nearest_free_position`; it must outlive this.
    Zombie_footing(const Rect& map_bounds, const std::vector<Rect>& walls,
                   const std::vector<Rect>& crates, const Nav_grid* nav);

    // The feet lie inside the map and overlap no wall and no crate.
    bool is_free(const Rect& feet) const;
    // Whether a rectangle overlaps one of the walls (or crates), by the same test as
    // Rect::collidelist over them, at the cost of the few near it.
    enum Solid { WALLS = 1, CRATES = 2 };
    bool overlaps(const Rect& r, int which) const;
    // The feet `s` would have with its top-left corner at `p`.
    static Rect feet_at(const Sprite& s, Vec2 p);
    bool is_free_at(const Sprite& s, Vec2 p) const { return is_free(feet_at(s, p)); }

    // Moves `s` by (dx, dy) where its feet stay free (and, for a sprite whose feet
    // centre is on a walkable grid cell, stay on one); when the whole move would
    // not, the part along one axis that does; else nowhere. The rect follows at
    // the sprite's next update, as with every push.
    void push(Sprite& s, double dx, double dy) const {
        push_known(s, dx, dy, on_grid(s, s.position));
    }
    // The same push for a sprite whose on_grid at its place the caller keeps (`on_grid_now`):
    // returns on_grid at the place it ends at (a crowd's pushes ask it once, not twice).
    bool push_known(Sprite& s, double dx, double dy, bool on_grid_now) const;
    // The feet centre of `s` at `p` lies on a free cell of the grid (always true without one).
    bool on_grid(const Sprite& s, Vec2 p) const;

    // The closest position to `s`'s own with free feet: its feet centre on the
    // centre of a free grid cell, the nearest cells first (up to `max_rings`).
    std::optional<Vec2> nearest_free_position(const Sprite& s, int max_rings = 12) const;

  private:
    // Obstacles bucketed by BUCKET-pixel squares, so a test reads a few rects.
    static constexpr int BUCKET = 64;
    Rect bounds_;
    std::vector<Rect> solid_;
    int bcols_ = 0, brows_ = 0;
    std::vector<std::vector<int>> buckets_;
    std::vector<int> outside_;  // obstacles reaching beyond the map: always tested
    int wall_count_ = 0;        // solid_ holds the walls first, then the crates
    const Nav_grid* nav_ = nullptr;
};

}  // namespace mirelune
