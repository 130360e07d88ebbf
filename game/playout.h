#pragma once
// The client shows the host's world a little in the past, so that a late "state" finds the next
// one already there. The host stamps each "state" with its own clock; the timeline learns how
// late messages come (the spread of arrival minus stamp) and picks a display time that far
// behind. Each sprite keeps the last few stamped positions and is drawn between the two around
// the display time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "engine/sprite.h"
#include "game/interpolation.h"

namespace mirelune {

class Net_timeline {
  public:
    // Arrivals the estimate looks back over: about six seconds of "state" messages.
    static constexpr size_t WINDOW = 128;
    // The share of arrivals that the display delay covers; the rest go on along their last
    // segment for a moment.
    static constexpr double COVERED = 0.95;
    static constexpr int64_t MARGIN_PAD_MS = 8;
    // The most the host's world is shown behind: beyond it a late message is better held.
    static constexpr int64_t MAX_DELAY_MS = 300;
    // The display time runs at most this much faster or slower than the clock while the delay
    // follows the estimate, so that a change of delay shows as no jump.
    static constexpr double SLEW = 0.1;
    // A stamp this far from where the display stands is a new start (first message, the host
    // back after a stall or a reconnection): jump to it.
    static constexpr int64_t RESYNC_MS = 1000;

    // A "state" arrived at `now_ms`, stamped `sender_ms` by the host (absent from a host that
    // does not stamp: the arrival time stands for it). Returns the stamp its positions take.
    int64_t on_message(std::optional<int64_t> sender_ms, int64_t now_ms);
    // The host's time to draw at `now_ms`.
    int64_t display_time(int64_t now_ms) const;
    // The stamp of the last message.
    int64_t last_stamp() const { return last_stamp_; }
    bool started() const { return started_; }
    // What the estimate adds behind the newest message: one interval plus the margin.
    int64_t target_delay_ms() const { return target_delay_; }
    // The delay shown now (the estimate reached through the slew).
    int64_t shown_delay_ms(int64_t now_ms) const;
    int64_t jitter_ms() const { return jitter_; }

  private:
    void _estimate();
    double _lag_at(int64_t now_ms) const;

    std::deque<int64_t> offsets_;  // arrival minus stamp, oldest first
    int64_t base_ = 0;             // the least offset in the window: a message on time
    int64_t jitter_ = 0;           // how late, beyond the base, the covered share comes
    int64_t target_delay_ = STATE_INTERVAL_MS;
    // display time = now - lag; the lag moves toward base + target delay within the slew.
    double lag_ = 0;
    int64_t lag_at_ = 0;  // when lag_ was last moved
    int64_t last_stamp_ = 0;
    bool started_ = false;
};

// One sprite's stamped positions.
class Playout_track {
  public:
    static constexpr size_t KEEP = 32;  // far more than the longest delay needs
    // Shown at p from now on, whatever came before (a new sprite).
    void reset(Vec2 p, int64_t stamp);
    void push(Vec2 p, int64_t stamp);
    // Where to draw at host time `t`: between the two positions around it; past the newest it
    // goes on along the last segment for at most one interval, then holds.
    Vec2 at(int64_t t) const;
    bool empty() const { return points_.empty(); }

  private:
    struct Point {
        int64_t t;
        Vec2 p;
    };
    std::deque<Point> points_;
};

}  // namespace mirelune
