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
    // The "[REPLAY]" line naming the file and what it holds; "Rejouer" watches it again.
    void _log_start(const std::string& path);
    std::string file;
    // One tick of the file; false once there is none left (or the hash went off, when
    // `stop_at_difference`).
    bool step_replay_tick();

    // The viewer's controls on this frame's input.
    void _viewer_input(const InputSnapshot& in);
    void _draw_replay_tag() const;
    // The tag's text ("REPLAY", the speed, the pause) and its background, in window pixels.
    std::string replay_tag() const;
    Rect replay_tag_box() const;

    Replay_reader reader;
    int speed = 1;
    bool viewer_paused = false;
    bool ended() const { return run_.ended(); }
    // The first tick whose hash was not the file's, and the line that says so.
    const std::optional<int64_t>& differed_at() const { return run_.differed_at(); }
    const std::string& problem() const { return run_.problem(); }
    int leave_to = 0;

  private:
    // A co-op host's partner shown where the file's acts put him.
    void _show_partner(const Link_act& act);
    std::shared_ptr<RemotePlayer> partner_;  // a co-op host's partner, as the host showed him
    Font tag_font_;
    Tick_pacer viewer_pacer_;
    Replay_run run_;
};

// `mirelune --replay FILE --verify`: steps the file's world alone (no window, renderer or
// mixer: media need not be started), as fast as it goes, and prints the final tick, round,
// kills, points and world hash (status 0), or where the hash first differed, or why the file
// cannot be played (status 1).
int verify_replay(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace mirelune
