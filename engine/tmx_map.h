#pragma once
// What an orthogonal Tiled map holds as data: its size and tile size, its layers, its objects
// with their typed properties, and its tile sets' descriptions. No pictures: the rules read
// maps through this alone; the reader and the tile images are engine/tmx.h.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/color.h"

namespace mirelune {

struct TmxProperty {
    enum class Type { String, Int, Float, Bool, Color, File, Object };
    Type type = Type::String;
    std::string text;  // the value as written (string, file, color "#aarrggbb", multi-line text)
    int64_t int_value = 0;          // Int, Object (object id), Bool (0/1)
    double float_value = 0;         // Float (and Int as double)
    bool bool_value = false;        // Bool
    Color color_value{0, 0, 0, 0};  // Color ("" or unreadable: transparent black)
};

// Custom properties in file order.
using TmxProperties = std::vector<std::pair<std::string, TmxProperty>>;
const TmxProperty* find_property(const TmxProperties& props, const std::string& name);

struct TmxObject {
    int id = 0;
    std::string name;
    std::string type;  // `type`, or `class` where Tiled 1.9+ wrote it
    double x = 0, y = 0, width = 0, height = 0;
    TmxProperties properties;
};

constexpr uint32_t TMX_FLIP_H = 0x80000000u;
constexpr uint32_t TMX_FLIP_V = 0x40000000u;
constexpr uint32_t TMX_FLIP_D = 0x20000000u;
constexpr uint32_t TMX_ROTATE_HEX120 = 0x10000000u;
constexpr uint32_t TMX_FLAG_MASK = 0xF0000000u;

struct TmxTileset {
    int firstgid = 1;
    std::string name;
    int tilewidth = 0, tileheight = 0, spacing = 0, margin = 0, columns = 0, tilecount = 0;
    int offset_x = 0, offset_y = 0;  // <tileoffset>
    std::string image_path;          // resolved path of the sheet, empty for a collection
};

struct TmxTileLayer {
    std::string name;
    // Bounds in tiles: (x0, y0) is the top-left cell (negative for infinite maps).
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<uint32_t> gids;  // raw gids with flip flags, row-major, 0 = empty
    bool visible = true;
    double opacity = 1.0;
    double offset_x = 0, offset_y = 0;  // pixels, group offsets included
    // By map cell (the same coordinates as x0, y0); 0 outside the bounds.
    uint32_t gid_at(int col, int row) const;
};

struct TmxMap {
    std::string path;
    int width = 0, height = 0;  // tiles (for infinite maps: the bounds of all chunks)
    int x0 = 0, y0 = 0;         // top-left cell of those bounds (negative for infinite maps)
    int tilewidth = 0, tileheight = 0;
    bool infinite = false;
    std::string render_order = "right-down";
    TmxProperties properties;               // the map's own custom properties
    std::vector<TmxTileset> tilesets;       // by firstgid
    std::vector<TmxTileLayer> tile_layers;  // document order, groups flattened, bottom first
    std::vector<TmxObject> objects;         // every object layer, file order

    const TmxObject* find_object_by_name(const std::string& name) const;
    const TmxTileset* tileset_for(uint32_t gid) const;
};

}  // namespace mirelune
