/*
 * Stacks player 2's block downwards from a cursor `y`: name, health bar, a status or ammunition
 * line if there is one, then points. Everything ends at the same right edge, and the helper that
 * draws a text line also moves the cursor down and widens the covered area. That area goes back to
 * the caller once the last line is drawn.
 */
#include "game/second_player_hud.h"

#include <algorithm>
#include <vector>

#include "ui/palette.h"
#include "ui/text_draw.h"
#include "ui/translation.h"

namespace mirelune {

Rect draw_second_player_hud(Canvas& canvas, TextCache& cache, const Second_player_hud_fonts& fonts,
                            const Second_player_hud& hud, int screen_width) {
    const int right = screen_width - SECOND_HUD_RIGHT;
    int y = SECOND_HUD_TOP;
    int left = right - SECOND_HUD_BAR_W;
    // Right-aligned lines, top to bottom; every text over the world has a dark edge.
    const auto line = [&](const Font& f, const std::string& text, int gap_after) {
        const WorldText t(cache, f, text, PLAYER2_BLUE);
        t.draw(canvas, right - t.width(), y);
        left = std::min(left, right - t.width());
        y += t.height() + gap_after;
    };
    line(fonts.label, tr("Player 2"), 6);

    // Health bar: player 1's, with player 2's colour as its rim.
    const Rect bar(right - SECOND_HUD_BAR_W, y, SECOND_HUD_BAR_W, SECOND_HUD_BAR_H);
    // Clamped because health outside 0..100 would draw past the bar. Health 50 gives ratio 0.5: a
    // fill 69 of the 138 pixels wide, in colour (110, 90, 30).
    const double ratio =
        hud.dead ? 0.0 : std::clamp(static_cast<double>(hud.health) / 100.0, 0.0, 1.0);
    canvas.draw_rect(bar, Color(30, 30, 30), 0, 3);
    if (ratio > 0) {
        const Color fill(static_cast<uint8_t>(220 * (1 - ratio)), static_cast<uint8_t>(180 * ratio),
                         30);
        canvas.draw_rect(Rect(bar.x, bar.y, static_cast<int>(bar.w * ratio), bar.h), fill, 0, 3);
    }
    canvas.draw_rect(bar, PLAYER2_BLUE, 2, 3);
    y = bar.bottom() + 6;

    if (hud.dead) {
        line(fonts.small, tr("Waiting for the next round"), 4);
    } else if (!hud.weapon.empty()) {
        line(fonts.small,
             hud.weapon + "  " + std::to_string(hud.ammo) + " / " + std::to_string(hud.reserve), 4);
    }
    // No gap after the last line, so `y` ends at its bottom edge and the returned height has no
    // spare margin.
    line(fonts.label, std::to_string(hud.points) + " pts", 0);
    return Rect(left, SECOND_HUD_TOP, right - left, y - SECOND_HUD_TOP);
}

}  // namespace mirelune
