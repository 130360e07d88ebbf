/*
 * Rebuilds a recorded game's world from the replay header, then drives it tick by tick from the
 * reader and compares world hashes to find where the two part. The world comes from the setup and
 * must be prepared before the first step. Each step pulls one tick's commands, applies the
 * partner's acts around the world's own step, and checks a hash if the file has one there. When
 * the ticks run out, or the world reaches game over, the closing checks run once and the run stays
 * ended.
 */
#include "world/replay_run.h"

#include "world/world_hash.h"

namespace mirelune {

Replay_end world_replay_end(const World& world, Replay_end_reason why) {
    return Replay_end{world.clock.tick,
                      why,
                      world.round.round,
                      world.kill_counter,
                      world.player(0).inventory->points,
                      world_hash(world)};
}

std::string replay_end_line(const Replay_end& e) {
    return "Fin de partie au tick " + std::to_string(e.tick) + " : round " +
           std::to_string(e.round) + ", " + std::to_string(e.kills) + " kills, " +
           std::to_string(e.points) + " points, empreinte " + hash_text(e.hash);
}

World_setup replay_world_setup(const Replay_header& h, double sprite_scale) {
    World_setup s;
    s.seed = h.seed;
    // A co-op host's file holds a game played under the co-op rules.
    s.mode = h.mode == "coop_host" ? World_mode::coop : World_mode::solo;
    // Two slots whatever `h.players` says, solo files included.
    s.slots = 2;
    s.sprite_scale = sprite_scale;
    s.map_code = h.map;
    return s;
}

void prepare_replay_world(World& world, const Replay_header& h, int zoom) {
    if (world.mode == World_mode::coop) {
        world.shared_view.reset();
        world.make_remote_player(1, world.partner_start());
        return;
    }
    // The recorded window size counts, not the current one, because the view limits how far
    // players may walk apart. For 1280x720 at zoom 3 it is 426x240 with a margin of 16.
    world.shared_view = Shared_view::of_screen(h.screen_w, h.screen_h, zoom, SHARED_VIEW_MARGIN);
}

void Replay_run::apply_link_acts(bool after) {
    // The clock still shows the previous tick before the step: at 41, the first pass asks for tick
    // 42, and the second, with the clock now at 42, asks for 42 again.
    for (const Link_act& a : reader_.link_acts_at(world_.clock.tick + (after ? 0 : 1))) {
        if (a.after != after) continue;
        world_.apply_link_act(a);
        if (on_link_act) on_link_act(a);
    }
}

bool Replay_run::step(std::vector<World_event>& events) {
    if (ended_) return false;
    if (world_.game_over) {
        // The game ended here when it was played: a file going on is not this game's.
        if (reader_.next(commands_)) {
            differed_at_ = world_.clock.tick;
            problem_ = "Le replay diverge : la partie finit au tick " +
                       std::to_string(world_.clock.tick) + ", le fichier continue.";
            say(problem_);
        }
        finish();
        return false;
    }
    // Must precede the acts, which the reader knows only once it has returned their tick.
    if (!reader_.next(commands_)) {
        finish();
        return false;
    }
    apply_link_acts(false);
    for (World_event& e : world_.step(commands_)) events.push_back(std::move(e));
    apply_link_acts(true);
    for (World_event& e : world_.take_events()) events.push_back(std::move(e));
    const int64_t t = world_.clock.tick;
    // Only the first difference is kept; later hashes are no longer compared.
    if (const std::optional<uint64_t> want = reader_.hash_at(t); want && !differed_at_) {
        const uint64_t got = world_hash(world_);
        if (got != *want) {
            differed_at_ = t;
            problem_ = "Le replay diverge au tick " + std::to_string(t) + " : empreinte " +
                       hash_text(got) + ", le fichier dit " + hash_text(*want) + ".";
            say(problem_);
            if (stop_at_difference) {
                // Ends without `finish`, so no closing line is noted and the end record goes
                // unchecked.
                ended_ = true;
                return false;
            }
        }
    }
    return true;
}

void Replay_run::finish() {
    if (ended_) return;
    ended_ = true;
    say("Fin du replay. " +
        replay_end_line(world_replay_end(
            world_, world_.game_over ? Replay_end_reason::game_over : Replay_end_reason::left)));
    if (reader_.status() == Replay_reader::Status::bad ||
        reader_.status() == Replay_reader::Status::cut) {
        problem_ = reader_.error();
        say(problem_);
        return;
    }
    const std::optional<Replay_end>& end = reader_.end();
    if (!end || differed_at_) return;
    const uint64_t got = world_hash(world_);
    // A file ending in `left` disagrees with a world in game over even when the hashes match.
    const bool over_agrees = (end->reason == Replay_end_reason::game_over) == world_.game_over;
    if (got != end->hash || !over_agrees) {
        differed_at_ = end->tick;
        problem_ = "Le replay diverge à la fin (tick " + std::to_string(end->tick) +
                   ") : empreinte " + hash_text(got) + ", le fichier dit " + hash_text(end->hash) +
                   ".";
        say(problem_);
    }
}

}  // namespace mirelune
