#pragma once
// What happened in a tick of the world, for the screen to turn into sounds, rumble, flashes,
// tutorial steps and co-op messages. The rules never wait on what the screen does with them.
#include <cstdint>
#include <string>

namespace mirelune {

// Single player, or two over the network: co-op's rounds differ (a first wave of eight, a boss
// every sixth round).
enum class World_mode { solo, coop };

enum class World_event_kind : uint8_t {
    shot,           // slot fired: at (x, y), `angle`, `damage`, `name` the weapon's sound
    hit,            // slot's bullet struck a zombie at (x, y) for `damage`; it lives on
    kill,           // a zombie died at (x, y): `name` its type, `scale` its sprite scale,
                    // `value` the kill count after it, slot the shooter (-1: a power-up),
                    // `points` what the kill gave the shooter here
    bonus_dropped,  // a power-up appeared at (x, y)
    pickup,         // slot took a power-up, `name` its type
    effect_start,   // a timed power-up began, `name` its type
    effect_end,     // ... and ended
    purchase,       // a crate sold (or restocked) a weapon
    refused,        // a crate refused: too few points, or nothing to add
    interacted,     // slot pressed interact (what he bought shows in his inventory)
    tool_picked,    // slot took the extractor
    perk_gained,    // slot's extraction ended: `value` the perk, `added` whether the slots took it
    zombie_strike,  // a zombie struck a player
    bonus_jingle,   // a power-up lies on the ground: its jingle plays
    bonus_jingle_stop,
    wave_cleared,   // the last zombie of a wave died: the pause begins
    round_start,    // `value` the new round
    boss,           // a boss came with the wave
    player_hit,     // slot's health went down
    player_down,    // slot's player died (with two players he waits for the next round)
    revival,        // slot's player came back with the new round
    resurrected,    // slot's resurrection perk saved him
    player_joined,  // a player came into slot
    player_left,    // slot's player left the game
    game_over,      // on map `name` in `mode`: `value` the round, `kills` the kills,
                    // `duration_ms` the world's time
};

struct World_event {
    World_event_kind kind = World_event_kind::shot;
    int slot = -1;
    double x = 0, y = 0;
    double angle = 0, scale = 1.0;
    int damage = 0;
    int64_t value = 0;
    int kills = 0;
    int points = 0;
    int64_t duration_ms = 0;
    World_mode mode = World_mode::solo;
    bool added = false;
    std::string name;
};

}  // namespace mirelune
