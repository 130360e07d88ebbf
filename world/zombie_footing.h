#pragma once
// Where a zombie's feet may stand: inside the map and clear of every wall and
// weapon crate. Separation asks it before pushing a zombie, and the safety net
// uses it to bring back a zombie whose feet ended up inside something.
#include <limits>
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
    // The centre of `s`'s feet from its top-left corner: the point whose grid cell it stands on.
    static Vec2 feet_centre(const Sprite& s) {
        return {s.feet.x - s.rect.x + s.feet.w / 2.0, s.feet.y - s.rect.y + s.feet.h / 2.0};
    }
    bool is_free_at(const Sprite& s, Vec2 p) const { return is_free(feet_at(s, p)); }

    // Moves `s` by (dx, dy) where its feet stay free (and, for a sprite whose feet
    // centre is on a walkable grid cell, stay on one); when the whole move would
    // not, the part along one axis that does; else nowhere. The rect follows at
    // the sprite's next update, as with every push.
    void push(Sprite& s, double dx, double dy) const {
        Memo m = memo(s);
        push_known(s, dx, dy, m);
    }
    // A box of positions where a sprite's feet are free and their centre lies on a free grid
    // cell: a push that ends in it needs neither test. Closed on every side; empty by default.
    struct Room {
        double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
        bool holds(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    };
    // What a crowd's pushes keep of one sprite between them, so that each asks less.
    struct Memo {
        bool on_grid = false;  // at the place it stands
        Room room;             // around a place it stood (it may have left it)
        // Where a room was last looked for: one pressed against a wall stays there, push after
        // push, and a room that did not hold it there will not.
        Vec2 sought{std::numeric_limits<double>::quiet_NaN(), 0.0};
    };
    // A memo for `s` as it stands.
    Memo memo(const Sprite& s) const { return {on_grid(s, s.position), {}}; }
    // Rooms found lately, shared by a crowd's pushes: the zombies of a stack stand in the same
    // few. They hold for the footing that found them only.
    class Rooms {
      public:
        // A room holding `p` found for a sprite of the same feet, else the room around `p`.
        Room around(const Zombie_footing& footing, const Sprite& s, Vec2 p);
        void clear() { found_.clear(), next_ = 0; }

      private:
        struct Found {
            int fx, fy, fw, fh;  // the feet, from the sprite's corner
            Room room;
        };
        static constexpr size_t KEPT = 32;
        std::vector<Found> found_;  // a ring of the latest
        size_t next_ = 0;
    };
    // The same push as `push`, for a sprite whose memo the caller keeps; with `rooms`, found
    // cheaper for a sprite that keeps within the room it stands in.
    void push_known(Sprite& s, double dx, double dy, Memo& m, Rooms* rooms = nullptr) const {
        // Within a crowd most pushes start and end in the room the sprite stands in: what the
        // whole test would say, without a call.
        const Vec2 to{s.position.x + dx, s.position.y + dy};
        if (m.room.holds(s.position) && m.room.holds(to)) {
            s.position = to;
            m.on_grid = true;
            return;
        }
        push_tested(s, dx, dy, m, rooms);
    }
    // The feet centre of `s` at `p` lies on a free cell of the grid (always true without one).
    bool on_grid(const Sprite& s, Vec2 p) const;
    // The room around `p`, where `s` stands free and on the grid: the grid's free cells around
    // its feet centre's, up to `reach` cells each way, less what would meet a wall, a crate or
    // the map's edge. Empty where `p` is not such a place.
    Room room_around(const Sprite& s, Vec2 p, int reach) const;

    // The closest position to `s`'s own with free feet: its feet centre on the
    // centre of a free grid cell, the nearest cells first (up to `max_rings`).
    std::optional<Vec2> nearest_free_position(const Sprite& s, int max_rings = 12) const;

  private:
    void push_tested(Sprite& s, double dx, double dy, Memo& m, Rooms* rooms) const;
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
