#pragma once
// The game's maps, once: the code (its folder under assets/map/ and its name on the wire), the
// map screen's label, the camera zoom, the sprite scale and the layer the sprites are drawn on.
// The tools that are not C++ read tools/maps.tsv, which a test holds equal to this table.
#include <array>
#include <string_view>

namespace mirelune {

struct MapRow {
    std::string_view code;
    std::string_view name;
    int zoom;
    double sprite_scale;
    int player_layer;
};

inline constexpr std::array<MapRow, 3> MAP_TABLE = {{
    {"gdt", "Vozu Rid Uvivu", 3, 1.0, 10},
    {"dotb", "Varir Ur Idu Rizav", 2, 2.0, 19},
    {"jnt", "Ravozu Zi Ruzid", 2, 2.0, 20},
}};
// The map of a missing or unknown code.
inline constexpr const char* DEFAULT_MAP = "gdt";

// The row of `code`, or nullptr for a code that names no map.
constexpr const MapRow* find_map(std::string_view code) {
    for (const MapRow& row : MAP_TABLE)
        if (row.code == code) return &row;
    return nullptr;
}

}  // namespace mirelune
