#pragma once
// The game's icon: one design drawn at any multiple of 32 pixels.
#include <vector>

#include "image_io.h"
#include "sprites.h"

namespace assetgen {

// The icon at `size` x `size` (a multiple of 32): every shape of the 32-pixel
// design scaled, so larger sizes gain detail instead of blocky or blurred pixels.
Pixels draw_window_icon(int size);

// The desktop's icons, icon/hicolor/<n>x<n>.png at 32, 64, 128 and 256 pixels.
std::vector<ImageAsset> make_desktop_icons();

}  // namespace assetgen
