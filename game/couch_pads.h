#pragma once
// Which controller plays which player when two share one screen. Player 1 plays with the
// keyboard and mouse, and with the first pad once he has played with it; a short press of
// Start on any other pad brings in player 2 with that pad. Only two play: a further pad's Start
// does nothing. Reads the input snapshots the game polls; decides nothing of the rules.
#include <array>
#include <cstdint>

#include "engine/gamepad.h"
#include "engine/input.h"

namespace mirelune {

class Couch_pads {
  public:
    static constexpr int NONE = -1;
    // Start held shorter than this is a press (pause, join); held this long it leaves the game.
    static constexpr int64_t START_TAP_MS = 1000;

    struct Outcome {
        bool join = false;       // player 2 came in, with player2_pad()
        bool pause = false;      // a player's Start asked for the pause (or for the resume)
        bool unplugged = false;  // player 2's pad went: the game waits for it
        bool replugged = false;  // a pad took player 2's place again
    };

    // One poll of the input at `now_ms` (the wall clock: presses are timed as the player feels
    // them, paused or not). A join happens only when `may_join` (a single-player game running,
    // not over).
    Outcome read(const InputSnapshot& in, int64_t now_ms, bool may_join);
    // Player 2 is left out (the button of the unplugged panel): his pad is free again, and a
    // new press of Start may bring in a new player 2.
    void leave();

    int player1_pad() const { return player1_pad_; }
    int player2_pad() const { return player2_pad_; }
    bool player2_in() const { return player2_in_; }
    bool player2_unplugged() const { return player2_in_ && player2_pad_ == NONE; }

  private:
    void claim_player1_pad(const InputSnapshot& in);
    void tap(int pad, bool may_join, Outcome& out);

    int player1_pad_ = NONE;
    int player2_pad_ = NONE;
    bool player2_in_ = false;
    std::array<int64_t, MAX_PADS> start_down_since_{};  // -1: Start up
    bool started_ = false;
};

}  // namespace mirelune
