#pragma once
// Reader for orthogonal Tiled maps (TMX 1.8 to current) with their tile sets, and the tiles'
// pictures for whoever draws the map. The rules see only the data part (engine/tmx_map.h).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/tmx_map.h"

namespace mirelune {

// A map as read from its file: its data and the picture of every tile.
struct TmxImageMap : TmxMap {
    // Every tile image of each tile set by local id, in the order of `tilesets` (sheet tiles
    // cut out; collection tiles with gaps in ids).
    std::vector<std::map<int, Image>> tile_images;

    // Throws AssetError naming the file (map, tile set or image) on any failure.
    static TmxImageMap load(const std::string& path);
    // The tile image for a gid with its flip flags applied (empty image for 0 or unknown).
    Image tile_image(uint32_t gid) const;
};

}  // namespace mirelune
