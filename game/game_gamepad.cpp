// The pad in a game: the right stick's aim, Start held to leave, the rumble and the hold ring,
// and the tick's command from the keyboard and mouse and the pad together.
#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "engine/gamepad.h"
#include "engine/window.h"
#include "game/command_mappers.h"
#include "game/game.h"
#include "ui/text_draw.h"
#include "ui/translation.h"

namespace mirelune {

void Game::_read_pad() {
    const PadState& pad = frame_input.pad;
    if (!pad.connected) {
        _start_held_since = -1;
        return;
    }
    double x = 0, y = 0;
    if (pad_stick_direction(pad, false, x, y)) {
        _pad_aim_x = x;
        _pad_aim_y = y;
    }
    // A bumped Start must not end a game: only a held one leaves.
    if (!pad.held(PAD_START))
        _start_held_since = -1;
    else if (_start_held_since < 0)
        _start_held_since = now_ms();
}

bool Game::_leave_held(const InputSnapshot& in) const {
    return escape_down(in) || (in.pad.connected && _start_held_since >= 0 &&
                               now_ms() - _start_held_since >= START_HOLD_MS);
}

bool Game::escape_down(const InputSnapshot& in) {
    // A tap shorter than a frame is gone from the held keys by the time the frame looks.
    return in.key_held(SDLK_ESCAPE) || in.key_pressed(SDLK_ESCAPE);
}

PlayerCommand Game::_tick_command() const {
    const Rect view = map_renderer->view();
    const double zoom = map_renderer->zoom();
    const Vec2 mouse{view.left() + frame_input.mouse_x / zoom,
                     view.top() + frame_input.mouse_y / zoom};
    const PlayerCommand keys = keyboard_mouse_command(frame_input, controls, mouse);
    if (!frame_input.pad.connected) return keys;
    // The right stick's last direction, far out: the aim keeps it however the player moves.
    const Vec2 stick{player->rect.centerx() + _pad_aim_x * PAD_AIM_REACH,
                     player->rect.centery() + _pad_aim_y * PAD_AIM_REACH};
    PlayerCommand c = merged(keys, pad_command(frame_input, stick));
    if (frame_input.pad_active) {
        c.aim_x = static_cast<float>(stick.x);
        c.aim_y = static_cast<float>(stick.y);
    }
    return c;
}

void Game::_pad_feedback() {
    const bool dead = player_dead || game_over;
    if (frame_input.pad.connected) {
        // The damage flash restarts exactly on a new hit (rising health never flashes).
        if (dead && !_pad_prev_dead)
            input().rumble(0xFFFF, 0xFFFF, 700);
        else if (_damage_flash_alpha > _pad_prev_flash)
            input().rumble(0x4000, 0xA000, 150);
    }
    _pad_prev_dead = dead;
    _pad_prev_flash = _damage_flash_alpha;
}

double Game::_start_hold_progress() const {
    if (_start_held_since < 0) return 0.0;
    return std::clamp(static_cast<double>(now_ms() - _start_held_since) / START_HOLD_MS, 0.0, 1.0);
}

void Game::_draw_start_hold_ring() const {
    const double progress = _start_hold_progress();
    if (progress <= 0 || game_over) return;
    Canvas& canvas = Window::instance().canvas();
    constexpr int R = 18, SEGMENTS = 48;
    const int cx = screen_width / 2, cy = 48;
    constexpr double PI = 3.14159265358979323846;
    canvas.draw_circle(cx, cy, R + 4, Color(0, 0, 0, 150));
    canvas.draw_circle(cx, cy, R, Color(90, 90, 90), 2);
    // Clockwise from the top, as far as the hold has gone.
    const int lit = static_cast<int>(SEGMENTS * progress);
    for (int i = 0; i < lit; ++i) {
        const double a0 = -PI / 2 + 2 * PI * i / SEGMENTS;
        const double a1 = -PI / 2 + 2 * PI * (i + 1) / SEGMENTS;
        canvas.draw_line(cx + static_cast<int>(std::lround(R * std::cos(a0))),
                         cy + static_cast<int>(std::lround(R * std::sin(a0))),
                         cx + static_cast<int>(std::lround(R * std::cos(a1))),
                         cy + static_cast<int>(std::lround(R * std::sin(a1))), Color(255, 230, 80),
                         4);
    }
    world_text_centred(canvas, text_cache_, legend_font_, tr("MENU"), Color(230, 230, 230), cx,
                       cy + R + 14);
}

}  // namespace mirelune
