#pragma once
// The layout of every map's tile sheet, read from tools/tile_layout.json: the file tools/mapgen
// reads too, so the tiles drawn here are the ones the maps address.
#include <string>
#include <vector>

namespace assetgen {

struct Stamp_slot {
    std::string name;
    int col, row, w, h;  // in tiles, from the stamp row
};

struct Tile_layout {
    int cols = 0, rows = 0;
    int ground = 0, overlay = 0, wall = 0, decal = 0, shadow = 0, prop = 0, over = 0;
    int stamp_row = 0;
    std::vector<Stamp_slot> stamps;  // in slot order
};

// Loaded once from TILE_LAYOUT_FILE (set by the build); a missing or malformed file stops the
// generator with a message naming it.
const Tile_layout& tile_layout();

}  // namespace assetgen
