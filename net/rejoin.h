#pragma once
// A partner who lost the connection during a game may come back for a while: the host keeps
// listening for him, and his machine tries the same address again at a steady pace. Only the
// game's own partner may come back: he presents the token that the host's "start" gave him.
#include <cstdint>
#include <string>

namespace mirelune {

inline constexpr int64_t REJOIN_WINDOW_MS = 120000;
inline constexpr int64_t REJOIN_RETRY_MS = 2000;

// A new token for a game: REJOIN_TOKEN_CHARS hex digits from the system's random source.
std::string new_rejoin_token();

// The returning side's timing: when to try again, and when to give up.
class Rejoin_schedule {
  public:
    // The connection was lost at `now_ms`: the first try is due at once.
    void lost(int64_t now_ms);
    // Within the window (and not given up or back).
    bool active(int64_t now_ms) const { return since_ >= 0 && now_ms - since_ < REJOIN_WINDOW_MS; }
    // Whether the window ran out without a return.
    bool expired(int64_t now_ms) const {
        return since_ >= 0 && now_ms - since_ >= REJOIN_WINDOW_MS;
    }
    // True once per REJOIN_RETRY_MS while active: time for another attempt.
    bool due(int64_t now_ms);
    // Seconds left in the window, rounded up.
    int64_t seconds_left(int64_t now_ms) const;
    // The partner is back: nothing more to do until the next loss.
    void back() { since_ = -1; }
    bool started() const { return since_ >= 0; }

  private:
    int64_t since_ = -1;
    int64_t next_try_ = 0;
};

}  // namespace mirelune
