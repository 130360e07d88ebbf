#pragma once
// The animated characters: 8 frames of 32 x 32 in a row, and the death strips.
#include "image_io.h"

namespace assetgen {
Pixels make_player_sheet();        // facing right; 0-5 walk, 6-7 idle
Pixels make_player2_sheet();       // the same soldier in the co-op partner's outfit
Pixels make_zombie_sheet();        // 0-5 shamble, 6-7 strike
Pixels make_boss_sheet();          // 0-5 stomp, 6-7 strike
Pixels make_zombie_death_strip();  // 8 frames
Pixels make_boss_death_strip();    // 8 frames
}  // namespace assetgen
