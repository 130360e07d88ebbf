/*
 * Turns one tick's input snapshot into a PlayerCommand, with one mapper for the keyboard and mouse
 * and another for the pad. Held state gives movement and continuous fire, while the snapshot's
 * events give presses and slot steps. Neither mapper keeps anything between calls, so two results
 * for the same tick can be joined by merged, which brings the sums back into range.
 */
#include "game/command_mappers.h"

#include <algorithm>

#include "engine/gamepad.h"
#include "ui/settings_manager.h"

namespace mirelune {
namespace {
// Opposite directions held together cancel: 1 - 1 = 0.
float axis(bool negative, bool positive) {
    return static_cast<float>(static_cast<int>(positive) - static_cast<int>(negative));
}
int8_t sign(int v) {
    return static_cast<int8_t>(v > 0 ? 1 : v < 0 ? -1 : 0);
}
}  // namespace

PlayerCommand keyboard_mouse_command(const InputSnapshot& in, const Controls& keys, Vec2 aim) {
    PlayerCommand c;
    c.move_x = axis(in.key_held(keys.left), in.key_held(keys.right));
    c.move_y = axis(in.key_held(keys.up), in.key_held(keys.down));
    c.aim_x = static_cast<float>(aim.x);
    c.aim_y = static_cast<float>(aim.y);
    c.fire_held = in.button_held(SDL_BUTTON_LEFT);
    // Wheel events and the two weapon keys share this counter, so a next and a previous in one
    // tick cancel out.
    int wheel = 0;
    for (const InputEvent& e : in.events) {
        // One event sets at most one action: if reload and interact share a key, reload wins
        // because it is tested first.
        if (e.type == EventType::MouseButtonDown && e.button == SDL_BUTTON_LEFT)
            c.fire_pressed = true;
        else if (e.type == EventType::MouseWheel)
            wheel += e.wheel_y > 0 ? 1 : -1;
        else if (e.type == EventType::KeyDown && e.key == keys.reload)
            c.reload = true;
        else if (e.type == EventType::KeyDown && e.key == keys.interact)
            c.interact = true;
        else if (e.type == EventType::KeyDown && e.key == keys.next_weapon)
            ++wheel;
        else if (e.type == EventType::KeyDown && e.key == keys.prev_weapon)
            --wheel;
        else if (e.type == EventType::KeyDown && e.key == SDLK_p)
            c.give_weapons = true;
    }
    // Only the direction survives: three steps up in one tick still give a slot change of 1.
    c.slot_change = sign(wheel);
    return c;
}

Controls stored_controls() {
    using settings_manager::get_control;
    // The values are matched by position, so this order must follow the fields of Controls; a
    // swapped pair would still compile.
    return Controls{get_control("MOVE UP"),         get_control("MOVE LEFT"),
                    get_control("MOVE DOWN"),       get_control("MOVE RIGHT"),
                    get_control("RELOAD"),          get_control("INTERACT"),
                    get_control("PREVIOUS WEAPON"), get_control("NEXT WEAPON"),
                    get_control("PAUSE"),           get_control("DEBUG OVERLAY")};
}

PlayerCommand pad_command(const InputSnapshot& in, Vec2 aim) {
    PlayerCommand c;
    c.aim_x = static_cast<float>(aim.x);
    c.aim_y = static_cast<float>(aim.y);
    const PadState& pad = in.pad;
    // The aim is already set here, so an unplugged pad still returns it, with the rest left at its
    // defaults.
    if (!pad.connected) return c;
    const PadDirection move = pad_move_direction(pad);
    c.move_x = static_cast<float>(move.dx);
    c.move_y = static_cast<float>(move.dy);
    c.fire_held = pad.held(PAD_RIGHT_TRIGGER);
    int shoulders = 0;
    for (const InputEvent& e : in.events) {
        if (e.type != EventType::PadButtonDown) continue;
        switch (e.pad_button) {
            case PAD_RIGHT_TRIGGER:
                c.fire_pressed = true;
                break;
            case PAD_RIGHT_SHOULDER:
                ++shoulders;
                break;
            case PAD_LEFT_SHOULDER:
                --shoulders;
                break;
            case PAD_X:
                c.reload = true;
                break;
            case PAD_A:
                c.interact = true;
                break;
            default:
                break;
        }
    }
    c.slot_change = sign(shoulders);
    return c;
}

PlayerCommand merged(const PlayerCommand& a, const PlayerCommand& b) {
    // The aim is taken from `a` alone, so the order of the arguments matters.
    PlayerCommand c = a;
    // Two devices pushing the same way give 1 + 1 = 2, cut back to 1.
    c.move_x = std::clamp(a.move_x + b.move_x, -1.0f, 1.0f);
    c.move_y = std::clamp(a.move_y + b.move_y, -1.0f, 1.0f);
    c.fire_held = a.fire_held || b.fire_held;
    c.fire_pressed = a.fire_pressed || b.fire_pressed;
    c.reload = a.reload || b.reload;
    c.interact = a.interact || b.interact;
    c.give_weapons = a.give_weapons || b.give_weapons;
    c.slot_change = sign(a.slot_change + b.slot_change);
    return c;
}

}  // namespace mirelune
