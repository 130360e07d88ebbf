// The pad in a game: its sticks and buttons become this frame's movement keys,
// mouse button, wheel and key presses, so that the player's speed, the walls,
// the weapon's cadence and the co-op messages are exactly the keyboard's.
#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "engine/window.h"
#include "game/game.h"
#include "ui/text_draw.h"

namespace mirelune {

namespace {
InputEvent key_down(SDL_Keycode key) {
    InputEvent e;
    e.type = EventType::KeyDown;
    e.key = key;
    return e;
}
InputEvent button_down(int x, int y) {
    InputEvent e;
    e.type = EventType::MouseButtonDown;
    e.button = SDL_BUTTON_LEFT;
    e.x = x;
    e.y = y;
    return e;
}
InputEvent wheel(int y) {
    InputEvent e;
    e.type = EventType::MouseWheel;
    e.wheel_y = y;
    return e;
}
}  // namespace

void Game::_apply_pad_input() {
    InputSnapshot& in = frame_input;
    const PadState& pad = in.pad;
    if (!pad.connected) {
        _start_held_since = -1;
        return;
    }
    double x = 0, y = 0;
    if (pad_stick_direction(pad, false, x, y)) {
        _pad_aim_x = x;
        _pad_aim_y = y;
    }
    const PadDirection move = pad_move_direction(pad);
    const Controls& keys = controls;
    if (move.dy < 0) in.held.insert(keys.up);
    if (move.dx < 0) in.held.insert(keys.left);
    if (move.dy > 0) in.held.insert(keys.down);
    if (move.dx > 0) in.held.insert(keys.right);
    if (pad.held(PAD_RIGHT_TRIGGER)) in.buttons |= SDL_BUTTON_LMASK;

    // Each press is followed by what it stands for, so the order of events holds.
    std::vector<InputEvent> events;
    events.reserve(in.events.size() * 2);
    for (const InputEvent& e : in.events) {
        events.push_back(e);
        if (e.type != EventType::PadButtonDown) continue;
        switch (e.pad_button) {
            case PAD_RIGHT_TRIGGER:
                // Off every button: the trigger only fires.
                events.push_back(button_down(-1, -1));
                break;
            case PAD_RIGHT_SHOULDER:
                events.push_back(wheel(1));
                break;
            case PAD_LEFT_SHOULDER:
                events.push_back(wheel(-1));
                break;
            case PAD_X:
                events.push_back(key_down(SDLK_r));
                break;
            case PAD_A:
                events.push_back(key_down(SDLK_e));
                // On the game-over screen, A presses the focused button.
                if (game_over) {
                    const Rect b = _over_focused_button();
                    events.push_back(button_down(b.centerx(), b.centery()));
                }
                break;
            case PAD_BACK:
                events.push_back(key_down(SDLK_F1));
                break;
            default:
                break;
        }
    }
    in.events = std::move(events);

    // A bumped Start must not end a game: only a held one counts as Escape.
    if (!pad.held(PAD_START)) {
        _start_held_since = -1;
    } else {
        if (_start_held_since < 0) _start_held_since = now_ms();
        if (now_ms() - _start_held_since >= START_HOLD_MS) in.held.insert(SDLK_ESCAPE);
    }
}

void Game::_apply_pad_aim(std::pair<int, int> c) {
    if (!frame_input.pad_active) return;
    frame_input.mouse_x = c.first + static_cast<int>(std::lround(_pad_aim_x * PAD_AIM_DISTANCE));
    frame_input.mouse_y = c.second + static_cast<int>(std::lround(_pad_aim_y * PAD_AIM_DISTANCE));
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
    world_text_centred(canvas, text_cache_, legend_font_, "MENU", Color(230, 230, 230), cx,
                       cy + R + 14);
}

}  // namespace mirelune
