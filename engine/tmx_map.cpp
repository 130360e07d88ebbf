/*
 * Lookups on a loaded map, where a miss gives null or gid 0.
 */
#include "engine/tmx_map.h"

namespace mirelune {

const TmxProperty* find_property(const TmxProperties& props, const std::string& name) {
    for (const auto& [n, p] : props)
        if (n == name) return &p;
    return nullptr;
}

uint32_t TmxTileLayer::gid_at(int col, int row) const {
    // 64 bits keep the subtraction from overflowing when the origin is negative.
    const int64_t c = int64_t(col) - x0, r = int64_t(row) - y0;
    if (c < 0 || r < 0 || c >= width || r >= height) return 0;
    return gids[size_t(r) * size_t(width) + size_t(c)];
}

const TmxObject* TmxMap::find_object_by_name(const std::string& name) const {
    for (const TmxObject& o : objects)
        if (o.name == name) return &o;
    return nullptr;
}

const TmxTileset* TmxMap::tileset_for(uint32_t gid) const {
    gid &= ~TMX_FLAG_MASK;
    if (gid == 0) return nullptr;
    // The last tile set starting at or below gid wins, so firstgid must ascend: with 1 and 101,
    // gid 150 finds the second.
    const TmxTileset* found = nullptr;
    for (const TmxTileset& t : tilesets)
        if (static_cast<uint32_t>(t.firstgid) <= gid) found = &t;
    return found;
}

}  // namespace mirelune
