#pragma once
// The monotonic millisecond clock that starts with the game, replaceable in
// tests by a manual clock, and the 60 fps frame limiter.
#include <cstdint>

namespace mirelune {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t ticks_ms() const = 0;
};

class SystemClock : public Clock {
  public:
    SystemClock();
    int64_t ticks_ms() const override;

  private:
    uint64_t start_;
};

class ManualClock : public Clock {
  public:
    explicit ManualClock(int64_t start = 0) : now_(start) {}
    int64_t ticks_ms() const override { return now_; }
    void set(int64_t ms) { now_ = ms; }
    void advance(int64_t ms) { now_ += ms; }

  private:
    int64_t now_;
};

// The world's clock: whole ticks of 1/60 s, one per step of the rules, read in milliseconds as
// tick * 1000 / 60 (integer), so the rules' millisecond timers come due on the tick they always
// did at 60 frames a second, whatever the display does.
class Tick_clock : public Clock {
  public:
    static constexpr int64_t TICKS_PER_SECOND = 60;
    static constexpr int64_t ms_of(int64_t tick) { return tick * 1000 / TICKS_PER_SECOND; }
    // The last tick whose time is at or before `ms` (tests set the world's time this way).
    static int64_t tick_at(int64_t ms);
    int64_t ticks_ms() const override { return ms_of(tick); }
    void advance() { ++tick; }
    void set_ms(int64_t ms) { tick = tick_at(ms); }

    int64_t tick = 0;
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

// The clock every timer of the game reads. Tests install a ManualClock with
// set_game_clock(&c) and restore the system clock with set_game_clock(nullptr).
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
