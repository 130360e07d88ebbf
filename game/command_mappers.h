#pragma once
// The device mappers: what a device's input of one tick asks of the rules, as a PlayerCommand.
// The keyboard and mouse read the stored bindings; the pad its real stick, trigger and buttons;
// the co-op host maps its partner's messages (game_multiplayer_host.cpp).
#include "actors/player.h"
#include "engine/input.h"
#include "world/player_command.h"

namespace mirelune {

// The keyboard and mouse: the movement keys `keys`, the left button, the wheel, R, E and P.
// `aim` is the world point under the mouse.
PlayerCommand keyboard_mouse_command(const InputSnapshot& in, const Controls& keys, Vec2 aim);
// The keyboard's bindings as the settings file holds them.
Controls stored_controls();

// The pad: the left stick or D-pad (eight directions), the right trigger, the shoulders, X and
// A. `aim` is the world point the right stick points at.
PlayerCommand pad_command(const InputSnapshot& in, Vec2 aim);

// Two devices played together: either one moves, fires, reloads, interacts or changes slot.
PlayerCommand merged(const PlayerCommand& a, const PlayerCommand& b);

}  // namespace mirelune
