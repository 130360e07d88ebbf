#pragma once
#include <string>

namespace assetgen {
// Writes the tile-set images of the maps under `out_dir` (the game's assets folder).
void generate_tilesets(const std::string& out_dir);
}  // namespace assetgen
