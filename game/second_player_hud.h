#pragma once
// Player 2's block of the HUD when two play on one screen: his health, weapon, ammunition and
// points in his colour, in the top-right corner (player 1's HUD keeps the bottom-left).
#include <cstdint>
#include <string>

#include "engine/font.h"
#include "engine/rect.h"
#include "engine/window.h"

namespace mirelune {

struct Second_player_hud {
    int64_t health = 100;
    bool dead = false;   // waiting for the next round
    std::string weapon;  // empty: no weapon in hand
    int ammo = 0;        // in the magazine
    int reserve = 0;     // the magazines left, in rounds
    int points = 0;
};

struct Second_player_hud_fonts {
    const Font& label;  // "Player 2" and the points
    const Font& small;  // the weapon, the ammunition and the waiting line
};

// The block's margins: its right edge this far from the window's right edge, its top at TOP.
inline constexpr int SECOND_HUD_RIGHT = 20, SECOND_HUD_TOP = 16;
inline constexpr int SECOND_HUD_BAR_W = 3 * 44 + 2 * 3, SECOND_HUD_BAR_H = 14;

// Draws the block for a window `screen_width` wide; returns the window area it covered.
Rect draw_second_player_hud(Canvas& canvas, TextCache& cache, const Second_player_hud_fonts& fonts,
                            const Second_player_hud& hud, int screen_width);

}  // namespace mirelune
