#pragma once
// A recorded game played again on a world: the world built as the file's game built it, then
// stepped on the file's commands and the co-op partner's acts, its hash held against the file's
// on the way and at the end. The replay screen shows it; `--verify` runs it alone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "world/link_act.h"
#include "world/replay_file.h"
#include "world/world.h"
#include "world/world_event.h"

namespace mirelune {

// Window pixels kept between a player and the edge of the view two on one screen share.
inline constexpr int SHARED_VIEW_MARGIN = 48;

// A game's end as a file's end: tick, round, kills, slot 0's points and the world's hash.
Replay_end world_replay_end(const World& world, Replay_end_reason why);
// That end as a log line.
std::string replay_end_line(const Replay_end& e);

// The setup of the world the file's game was played on, its players drawn at `sprite_scale`.
World_setup replay_world_setup(const Replay_header& h, double sprite_scale);
// What the file's game did to its world before its first tick: two on one screen keep one view
// of the window they played in (at the map's `zoom`); a co-op host's partner stands in slot 1,
// beside player 1, where his messages will put him.
void prepare_replay_world(World& world, const Replay_header& h, int zoom);

class Replay_run {
  public:
    // `reader` must hold a header; both outlive the run.
    Replay_run(Replay_reader& reader, World& world) : reader_(reader), world_(world) {}

    // One tick of the file: the partner's acts before it, the world stepped on its commands,
    // the acts after it; the tick's events are added to `events`. False once the file has no
    // tick left (then what its end says is checked), or the hash went off with
    // `stop_at_difference`.
    bool step(std::vector<World_event>& events);

    bool ended() const { return ended_; }
    // The first tick whose hash was not the file's, and the line that says so (or why the
    // file could not be read to its end).
    const std::optional<int64_t>& differed_at() const { return differed_at_; }
    const std::string& problem() const { return problem_; }

    bool stop_at_difference = false;
    // What the run finds, as it finds it (its end, a difference, a damaged file).
    std::function<void(const std::string&)> note;
    // Each of the partner's acts as it is applied (the screen shows him where it puts him).
    std::function<void(const Link_act&)> on_link_act;

  private:
    void apply_link_acts(bool after);
    void finish();
    void say(const std::string& line) const {
        if (note) note(line);
    }

    Replay_reader& reader_;
    World& world_;
    std::vector<PlayerCommand> commands_;
    bool ended_ = false;
    std::optional<int64_t> differed_at_;
    std::string problem_;
};

}  // namespace mirelune
