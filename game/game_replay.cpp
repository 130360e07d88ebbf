// Recording a game: each tick's command as the rules applied it, the world's hash each period,
// the end.
#include <ctime>

#include "engine/log.h"
#include "engine/window.h"
#include "game/game.h"
#include "world/world_hash.h"

namespace mirelune {

Replay_end Game::replay_end(Replay_end_reason why) const {
    return world_replay_end(*world, why);
}

Replay_header Game::replay_header() const {
    Replay_header h;
    h.game_version = MIRELUNE_VERSION;
    h.map = info.code;
    h.mode = record_mode_key(record_mode());
    h.seed = world->seed;
    h.start_date = static_cast<int64_t>(std::time(nullptr));
    // The number of slots, filled or not: _record_tick writes as many commands for each tick.
    h.players = world->slot_count();
    h.screen_w = screen_width;
    h.screen_h = screen_height;
    return h;
}

bool Game::record_to(const std::string& path) {
    // A file starts with the world as built: a game already stepped cannot be replayed.
    if (path.empty() || world->clock.tick != 0) return false;
    recorder = std::make_unique<Replay_recorder>(path, replay_header());
    // A recorder that failed is dropped, so a null pointer is enough to mean "not recording" in
    // the methods below.
    if (!recorder->ok()) recorder.reset();
    if (recorder) log_line("[REPLAY] Partie enregistrée dans " + path);
    return recorder != nullptr;
}

void Game::_record_tick() {
    if (!recorder || recorder->finished()) return;
    const int64_t tick = world->clock.tick;
    // Every slot's command; an empty slot's says nobody plays it, however it came to be empty
    // (a player left out between ticks leaves on the next one the file holds).
    std::vector<PlayerCommand> commands(static_cast<size_t>(world->slot_count()));
    for (size_t i = 0; i < commands.size(); ++i) {
        if (i < _commands.size()) commands[i] = _commands[i];
        if (!world->has_player(static_cast<int>(i))) commands[i].absent = true;
    }
    recorder->add_link_acts(tick, _link_acts);
    _link_acts.clear();
    recorder->add_tick(tick, commands.data());
    if (tick % REPLAY_HASH_EVERY == 0) recorder->add_hash(tick, world_hash(*world));
    if (game_over) _end_recording(Replay_end_reason::game_over);
}

void Game::_end_recording(Replay_end_reason why) {
    // Leaving after a game over finds the recorder finished, so the first reason stands.
    if (!recorder || recorder->finished()) return;
    const Replay_end end = replay_end(why);
    recorder->finish(end);
    log_line("[REPLAY] " + replay_end_line(end) +
             (why == Replay_end_reason::game_over ? "" : " (quittée)"));
}

}  // namespace mirelune
