#pragma once
// The clocks the rules may read: the interface, a manual clock for tests, and the world's tick
// clock. No wall clock here: that is engine/clock.h, which the rules never include.
#include <cstdint>

namespace mirelune {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t ticks_ms() const = 0;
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

}  // namespace mirelune
