#include "world/world.h"

#include "engine/errors.h"
#include "engine/tmx_values.h"

namespace mirelune {

std::optional<int> BuyZone::weapon_id() const {
    // Untyped properties come as text; a whole number still names a weapon.
    return property_as_int(properties, "weapons");
}

MapObstacles collect_map_obstacles(const std::vector<TmxObject>& objects) {
    MapObstacles out;
    for (const TmxObject& o : objects) {
        if (o.type == "collision") {
            out.walls.push_back(Rect::from_floats(o.x, o.y, o.width, o.height));
        } else if (o.type == "buy_zone") {
            // Truncate the crate first, then grow it: 2 pixels left and top, 4 right and bottom.
            const Rect crate = Rect::from_floats(o.x, o.y, o.width, o.height);
            out.buy_zone.push_back(
                BuyZone{Rect(crate.x - 2, crate.y - 2, crate.w + 6, crate.h + 6), o.properties});
            out.buy_zone_collid.push_back(crate);
        }
    }
    return out;
}

Nav_grid build_game_nav_grid(const TmxMap& map, const std::vector<Rect>& walls) {
    return build_nav_grid(map.width, map.height, map.tilewidth, map.tileheight, walls);
}

World::World(const TmxMap& map, const std::string& map_path, uint64_t world_seed)
    : bounds(map.x0 * map.tilewidth, map.y0 * map.tileheight, map.width * map.tilewidth,
             map.height * map.tileheight),
      seed(world_seed),
      rng(world_seed) {
    MapObstacles obstacles = collect_map_obstacles(map.objects);
    walls = std::move(obstacles.walls);
    buy_zone = std::move(obstacles.buy_zone);
    buy_zone_collid = std::move(obstacles.buy_zone_collid);
    nav = build_game_nav_grid(map, walls);
    footing = Zombie_footing(bounds, walls, buy_zone_collid, &nav);
    for (const TmxObject& o : map.objects) {
        if (o.type == "spawners") spawners.push_back(Vec2{o.x, o.y});
        if (o.name == "tool") tool_spawner.push_back(o);
    }
    if (tool_spawner.empty()) throw AssetError(map_path, "no object named \"tool\"");
}

}  // namespace mirelune
