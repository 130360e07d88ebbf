#pragma once
// The game's world below the screens: the map's world model (walls, weapon crates and their buy
// zones, the zombies' grid, where feet may stand, spawn points, extractor spots), the rules' one
// random generator and their tick clock. A game screen owns one; the rules read the map, draw
// and keep time through it. Nothing here knows the window, the picture, fonts or sound.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actors/pathfinding.h"
#include "engine/clock.h"
#include "engine/random.h"
#include "engine/rect.h"
#include "engine/sprite.h"
#include "engine/tmx.h"
#include "world/zombie_footing.h"

namespace mirelune {

struct BuyZone {
    Rect rect;  // the crate grown by 2 on the left and top, 4 on the right and bottom
    TmxProperties properties;
    std::optional<int> weapon_id() const;  // the integer "weapons" property
};

// Walls and weapon crates, read from the map objects in file order.
struct MapObstacles {
    std::vector<Rect> walls;
    std::vector<BuyZone> buy_zone;
    std::vector<Rect> buy_zone_collid;
};
MapObstacles collect_map_obstacles(const std::vector<TmxObject>& objects);

// Grid of the map for zombie path-finding: a wall blocks every cell that
// overlaps it grown by one cell on every side.
Nav_grid build_game_nav_grid(const TmxMap& map, const std::vector<Rect>& walls);

class World {
  public:
    // The world model of `map` (read from `map_path`, named in errors: AssetError without a
    // "tool" object), its generator seeded with `world_seed`.
    World(const TmxMap& map, const std::string& map_path, uint64_t world_seed);
    World(const World&) = delete;  // the footing points into the grid
    World& operator=(const World&) = delete;

    // The world's time in milliseconds: tick * 1000 / 60.
    int64_t now_ms() const { return clock.ticks_ms(); }

    Rect bounds;  // the map's pixels
    std::vector<Rect> walls;
    std::vector<BuyZone> buy_zone;
    std::vector<Rect> buy_zone_collid;  // the crates themselves
    Nav_grid nav;
    Zombie_footing footing;
    std::vector<Vec2> spawners;           // "spawners" objects, in map order
    std::vector<TmxObject> tool_spawner;  // "tool" objects: where the extractor may lie
    uint64_t seed = 0;  // the generator's, as the world began (a replay records it)
    Rng rng;
    Tick_clock clock;
};

}  // namespace mirelune
