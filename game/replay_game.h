#pragma once
// Watching a recorded game: the game built again on the file's map and seed, stepped on the
// file's commands, drawn as it was played with its HUD and a "REPLAY" tag. Space pauses,
// Right and Left (or the pad's shoulders) go to x2, x4, x8 and back, Escape (or B) leaves.
// A file that is cut plays up to where it stops; one that is damaged, from another format, or
// whose hash stops matching the game says so in one line, on screen and in the log.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "game/game_two_players.h"
#include "game/remote_player.h"
#include "world/replay_file.h"

namespace mirelune {

class Replay_game : public GameTwoPlayers {
  public:
    static constexpr int MAX_SPEED = 8;

    // The file's problem when it cannot be played at all (not a replay, another format, an
    // unknown map), else nothing.
    static std::optional<std::string> refusal(const Replay_reader& reader);
    // `reader` must have passed refusal(). `leave_to` is the screen Escape goes to.
    Replay_game(Replay_reader reader, int leave_to = 0);

    void frame() override;
    // The file's commands of the tick being stepped.
    std::vector<PlayerCommand> _tick_commands() override;
    // The "[REPLAY]" line naming the file and what it holds; "Rejouer" watches it again.
    void _log_start(const std::string& path);
    std::string file;
    // One tick of the file; false once there is none left (or the hash went off, when
    // `stop_at_difference`).
    bool step_replay_tick();

    // The viewer's controls on this frame's input.
    void _viewer_input(const InputSnapshot& in);
    void _draw_replay_tag() const;
    // Once the file has no tick left: what its end says, and whether the game agrees.
    void _finish();

    Replay_reader reader;
    int speed = 1;
    bool viewer_paused = false;
    bool ended = false;
    bool stop_at_difference = false;
    // The first tick whose hash was not the file's, and the line that says so.
    std::optional<int64_t> differed_at;
    std::string problem;
    int leave_to = 0;
    // Whether what the replay finds (its end, a difference, a damaged file) is logged.
    bool log_lines = true;
    void note(const std::string& line) const;

  private:
    // What the co-op partner's machine did, before the tick or after it, as the host applied it.
    void _apply_link_acts(bool after);
    std::shared_ptr<RemotePlayer> partner_;  // a co-op host's partner, as the host showed him
    Font tag_font_;
    std::vector<PlayerCommand> file_commands_;
    Tick_pacer viewer_pacer_;
};

// `mirelune --replay FILE --verify`: plays the file without drawing, as fast as it goes, and
// prints the final tick, round, kills, points and world hash (status 0), or where the hash
// first differed, or why the file cannot be played (status 1). Media must be started.
int verify_replay(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace mirelune
