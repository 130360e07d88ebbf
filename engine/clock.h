#pragma once
// The monotonic millisecond clock that starts with the game (the wall clock of the screens,
// replaceable in tests by a manual clock), the pacing of ticks and the 60 fps frame limiter.
#include <cstdint>

#include "engine/tick_clock.h"

namespace mirelune {

class SystemClock : public Clock {
  public:
    SystemClock();
    int64_t ticks_ms() const override;

  private:
    uint64_t start_;
};

// Real time turned into whole ticks for a screen's loop: each call, with the time of a drawn
// frame, gives the ticks that came due since the last call (the first call gives one). A frame
// runs at most MAX_TICKS; the time beyond is dropped, so a stall does not spiral into ever more
// ticks to catch up.
class Tick_pacer {
  public:
    static constexpr int MAX_TICKS = 4;
    int due(int64_t now_ms);
    // After a pause in stepping (a test that set the time by hand): the next call starts anew.
    void restart() { started_ = false; }

  private:
    bool started_ = false;
    int64_t last_ms_ = 0;
    int64_t owed_ = 0;  // milliseconds times TICKS_PER_SECOND not yet stepped (a tick is 1000)
};

// The clock every timer of the screens reads (the rules read their world's). Tests install a
// ManualClock with set_game_clock(&c) and restore the system clock with set_game_clock(nullptr).
Clock& game_clock();
void set_game_clock(Clock* c);
inline int64_t now_ms() {
    return game_clock().ticks_ms();
}

// Waits for the next of a row of deadlines 1000/fps ms apart, so that frames come at exactly
// fps a second however late each sleep wakes; after a frame longer than a whole period the row
// starts again from that frame (no burst to catch up). Disabled globally in tests (frames then
// run back to back).
class FrameLimiter {
  public:
    void wait(int fps = 60);
    static void set_enabled(bool on);

  private:
    uint64_t origin_ns_ = 0;  // the row's first deadline
    uint64_t frames_ = 0;     // deadlines since it
    int fps_ = 0;
};

}  // namespace mirelune
