#pragma once
// What one player asks of the rules for one tick. Every device has its own mapper onto this
// (keyboard and mouse with the stored bindings, the pad, the partner's messages on the co-op
// host, a replay file); the rules read nothing else of the player's input.
#include <cmath>
#include <cstdint>

namespace mirelune {

struct PlayerCommand {
    // The direction to walk, each component in [-1, 1]; keys give -1, 0 or 1, a stick anything
    // between. (0, 0) stands still.
    float move_x = 0.0f, move_y = 0.0f;
    // Where the weapon points, in world pixels.
    float aim_x = 0.0f, aim_y = 0.0f;
    bool fire_held = false;
    bool fire_pressed = false;  // the trigger went down since the last tick
    bool reload = false;
    bool interact = false;
    int8_t slot_change = 0;     // -1 the previous weapon slot, 1 the next, 0 none
    bool give_weapons = false;  // the debug key that hands out the AK-47 and the SPAS-12
    // Nobody plays this slot this tick: a second player who has not joined, or has left (a
    // slot that was empty takes a player the tick its command is no longer absent).
    bool absent = false;

    bool operator==(const PlayerCommand&) const = default;

    // The same command with every field in its range: a command may come from a peer or a
    // file, and a NaN or a huge value must not reach the rules.
    PlayerCommand sanitized() const {
        PlayerCommand c = *this;
        c.move_x = unit(c.move_x);
        c.move_y = unit(c.move_y);
        c.aim_x = finite(c.aim_x);
        c.aim_y = finite(c.aim_y);
        c.slot_change = c.slot_change < 0 ? int8_t(-1) : c.slot_change > 0 ? int8_t(1) : int8_t(0);
        return c;
    }

  private:
    static float unit(float v) {
        return std::isfinite(v) ? std::fmax(-1.0f, std::fmin(1.0f, v)) : 0.0f;
    }
    static float finite(float v) {
        // Far beyond any map, yet small enough that the aim's arithmetic stays exact.
        constexpr float LIMIT = 1.0e6f;
        return std::isfinite(v) ? std::fmax(-LIMIT, std::fmin(LIMIT, v)) : 0.0f;
    }
};

}  // namespace mirelune
