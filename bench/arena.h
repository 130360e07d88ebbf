#pragma once
// A map-sized world for the path and zombie benchmarks: a shipped map's walls
// when the game directory holds it, else a hand-laid town of the same scale
// (outer walls, houses with doorways, crates and pillars in the streets).
#include <filesystem>
#include <string>
#include <vector>

#include "actors/pathfinding.h"
#include "engine/rect.h"
#include "engine/tmx.h"

namespace bench_arena {

struct Point {
    double x, y;
};

struct Arena {
    std::string name;
    int map_w = 0, map_h = 0, tile_w = 16, tile_h = 16;
    double sprite_scale = 1.0;
    std::vector<mirelune::Rect> walls;
    std::vector<Point> spawners;
    Point player{0, 0};
    mirelune::Nav_grid nav() const {
        return mirelune::build_nav_grid(map_w, map_h, tile_w, tile_h, walls);
    }
};

inline Arena town() {
    using mirelune::Rect;
    Arena a;
    a.name = "town";
    a.map_w = 96;
    a.map_h = 64;
    const int W = a.map_w * 16, H = a.map_h * 16;
    auto& w = a.walls;
    w.push_back(Rect(0, 0, W, 16));
    w.push_back(Rect(0, H - 16, W, 16));
    w.push_back(Rect(0, 0, 16, H));
    w.push_back(Rect(W - 16, 0, 16, H));
    // Houses: 4 walls with one 96-pixel doorway, alternating sides.
    int k = 0;
    for (int hy = 96; hy + 224 < H - 64; hy += 320) {
        for (int hx = 96; hx + 256 < W - 64; hx += 352, ++k) {
            if (hx > W / 2 - 300 && hx < W / 2 + 60 && hy > H / 2 - 330 && hy < H / 2 + 10)
                continue;  // the square in the middle
            const int hw = 256, hh = 224, t = 16, door = 96;
            const int side = k % 4;
            auto wall_with_door = [&](Rect r, bool horizontal, bool door_here) {
                if (!door_here) {
                    w.push_back(r);
                    return;
                }
                if (horizontal) {
                    const int d0 = r.x + (r.w - door) / 2;
                    w.push_back(Rect(r.x, r.y, d0 - r.x, r.h));
                    w.push_back(Rect(d0 + door, r.y, r.x + r.w - d0 - door, r.h));
                } else {
                    const int d0 = r.y + (r.h - door) / 2;
                    w.push_back(Rect(r.x, r.y, r.w, d0 - r.y));
                    w.push_back(Rect(r.x, d0 + door, r.w, r.y + r.h - d0 - door));
                }
            };
            wall_with_door(Rect(hx, hy, hw, t), true, side == 0);
            wall_with_door(Rect(hx, hy + hh - t, hw, t), true, side == 1);
            wall_with_door(Rect(hx, hy, t, hh), false, side == 2);
            wall_with_door(Rect(hx + hw - t, hy, t, hh), false, side == 3);
            // A table inside.
            w.push_back(Rect(hx + 96, hy + 80, 48, 32));
        }
    }
    // Crates and pillars along the streets.
    for (int i = 0; i < 24; ++i) {
        const int x = 64 + (i * 397) % (W - 160), y = 64 + (i * 263) % (H - 160);
        w.push_back(Rect(x - x % 16, y - y % 16, 16 + 16 * (i % 2), 16));
    }
    a.spawners = {{40, 40},       {W / 2.0, 40},       {W - 72.0, 40},
                  {40, H - 72.0}, {W / 2.0, H - 72.0}, {W - 72.0, H - 72.0}};
    a.player = {W / 2.0, H / 2.0};
    return a;
}

// The shipped map of that code from the built game directory, or nothing.
inline bool shipped(const std::string& code, Arena& out) {
    const std::string path = std::string(MIRELUNE_GAME_DIR) + "/assets/map/" + code + "/map.tmx";
    if (!std::filesystem::exists(path)) return false;
    try {
        const mirelune::TmxImageMap map = mirelune::TmxImageMap::load(path);
        Arena a;
        a.name = code;
        a.map_w = map.width;
        a.map_h = map.height;
        a.tile_w = map.tilewidth;
        a.tile_h = map.tileheight;
        a.sprite_scale = code == "gdt" ? 1.0 : 2.0;
        bool found_player = false;
        for (const auto& o : map.objects) {
            if (o.type == "collision")
                a.walls.push_back(mirelune::Rect::from_floats(o.x, o.y, o.width, o.height));
            if (o.type == "spawners") a.spawners.push_back({o.x, o.y});
            if (o.name == "player" && !found_player) {
                a.player = {o.x, o.y};
                found_player = true;
            }
        }
        if (a.spawners.empty()) return false;
        out = a;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The shipped maps that exist, or the town alone.
inline std::vector<Arena> arenas() {
    std::vector<Arena> list;
    for (const char* code : {"gdt", "dotb", "jnt"}) {
        Arena a;
        if (shipped(code, a)) list.push_back(a);
    }
    if (list.empty()) list.push_back(town());
    return list;
}

}  // namespace bench_arena
