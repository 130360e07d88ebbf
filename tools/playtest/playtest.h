#pragma once
// Headless play of whole single-player games on a shipped map, for the play harness, its test
// and its benchmark: a scripted player, per-frame checks of what play must never show (an
// entity outside the map, a zombie's feet in a wall or crate, a zombie making no way towards
// its target for ten seconds, a round that does not end in time), and the figures of a run.
//
// The caller sets up the platform first (dummy drivers, the game directory, a manual clock,
// scripted input): see `setup_headless`.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "game/game.h"

namespace playtest {

// Dummy video and audio unless chosen already, the game directory, no frame limiter, `clock`
// as the game clock and `input` as the input. Idempotent for the same arguments.
void setup_headless(const std::string& game_dir, mirelune::ManualClock& clock,
                    mirelune::ScriptedInputSource& input);

// A game on `map` with its randomness seeded, drawing off; with `players` 2 it is the game a
// second player may join on the same screen.
std::unique_ptr<mirelune::Game> make_game(const std::string& map, uint64_t seed, int players = 1);

// Where a zombie must be able to come to: the player's start, the front of every crate (where a
// buyer stands) and every extractor spot, as player positions.
struct Reach_target {
    std::string what;
    mirelune::Vec2 at;
};
std::vector<Reach_target> reach_targets(mirelune::Game& g);

// One zombie of the game's own kind (the director's grid and scale) at `from`, the player
// standing at `to` and unable to die, the game's world update run frame after frame: the frames
// it took to come within striking range, or none within `limit`. The game's wave is removed.
std::optional<int> walk_one_zombie(mirelune::Game& g, mirelune::ManualClock& clock,
                                   mirelune::Vec2 from, mirelune::Vec2 to, double speed, int limit);

// A realistic wave of `round` (its count, health and speed, no boss) on the spawn points, the
// player standing at his start unable to die and not firing, `frames` frames played.
struct Stand_result {
    int zombies = 0;
    int stuck = 0;            // feet in a wall or crate and unmoved for the last 600 frames
    int spawns = 0;           // spawn points used
    int spawns_reaching = 0;  // of those, how many sent a zombie within striking range
    int64_t unstuck = 0;      // safety-net moves
};
Stand_result stand_at_start(const std::string& map, int round, int frames, uint64_t seed,
                            mirelune::ManualClock& clock);

struct Play_config {
    std::string map = "gdt";
    uint64_t seed = 1;
    int rounds = 30;         // play until this round is cleared (or death in honest mode)
    bool invincible = true;  // false: the honest mode, the game ends at the player's death
    int64_t max_frames = 400000;
    int hash_every = 0;  // > 0: the world's hash every this many ticks, in `hashes`
    int fps = 60;        // display frames a second: each runs the ticks that came due in it
    // Non-empty: the game is recorded into this replay file. Only an honest run replays: the
    // player who cannot die is kept alive (and paid) from outside his commands.
    std::string record;
    // 2: a second scripted player joins at the start on a pad and plays beside the first.
    int players = 1;
    // With 2 players: his pad is unplugged and plugged back (tick 600), unplugged again and he
    // is left out with "Continuer sans le joueur 2" (tick 1500), then he joins again.
    bool unplug = false;
    // Every frame drawn as the real game draws it (the memory benchmark's long games).
    bool draw = false;
};

struct Play_report {
    std::string map;
    int rounds_reached = 0;  // the round being played when the run stopped
    int rounds_cleared = 0;
    std::vector<int64_t> frames_per_round;  // index 0 = round 1
    int kills = 0;
    int stuck = 0;           // zombies that made no way towards a target for more than 10 s
    int64_t unstuck = 0;     // safety-net moves
    int in_wall_frames = 0;  // zombie-frames with feet in a wall or crate after the update
    int outside_frames = 0;  // entity-frames with feet outside the map
    int late_rounds = 0;     // rounds that outlasted their bound
    double worst_sim_ms = 0;
    int64_t frames = 0;
    bool died = false;
    int grants = 0;                     // restocks paid for a player who could not die but ran dry
    int players = 1;                    // players who played
    int player2_points = 0;             // with two: the second player's points at the end
    std::vector<std::string> problems;  // the first few violations, described
    std::vector<std::pair<int64_t, uint64_t>> hashes;  // (frame, world hash) every hash_every
    uint64_t final_hash = 0;                           // the world's hash when the run stopped
    bool ok() const {
        return stuck == 0 && in_wall_frames == 0 && outside_frames == 0 && late_rounds == 0;
    }
};

Play_report play(const Play_config& cfg, mirelune::ManualClock& clock,
                 mirelune::ScriptedInputSource& input);

// The table of reports, one line per map.
std::string table(const std::vector<Play_report>& reports);

}  // namespace playtest
