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

// The clock every timer of the game reads. Tests install a ManualClock with
// set_game_clock(&c) and restore the system clock with set_game_clock(nullptr).
Clock& game_clock();
void set_game_clock(Clock* c);
inline int64_t now_ms() {
    return game_clock().ticks_ms();
}

// Waits so that successive calls are at least 1000/fps ms apart. Disabled
// globally in tests (frames then run back to back).
class FrameLimiter {
  public:
    void wait(int fps = 60);
    static void set_enabled(bool on);

  private:
    uint64_t last_ = 0;
};

}  // namespace mirelune
