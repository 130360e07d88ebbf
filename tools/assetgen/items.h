#pragma once
// Weapons, pickups, perks, HUD frames and the window icon.
#include <string>
#include <utility>
#include <vector>

#include "image_io.h"

namespace assetgen {
// (path under weapons/, image) for every gun of the weapons table, pointing right.
std::vector<std::pair<std::string, Pixels>> make_weapons();
// (path under the assets folder, image): bonus items, perk icons and hearts, extractor, HUD slots.
std::vector<std::pair<std::string, Pixels>> make_items();
Pixels make_window_icon();
}  // namespace assetgen
