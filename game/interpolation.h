#pragma once
// Smooth movement of what the other machine owns. Positions arrive every third frame; drawing
// them as they come makes everything move in jumps. A track glides from where the sprite is
// shown to each new position over one message interval, so the picture runs one interval behind
// the peer and changes a little every frame.
#include <cstdint>

#include "engine/sprite.h"

namespace mirelune {

// Time between two "state" (or "input") messages: 3 frames at 60 frames a second.
inline constexpr int64_t STATE_INTERVAL_MS = 50;

class Interp_track {
  public:
    // Shown at p from now on, with nothing to glide from (a new entity, the first message).
    void reset(Vec2 p, int64_t now_ms);
    // A newer position: glide there from the point shown at `now_ms`, over one interval.
    void push(Vec2 p, int64_t now_ms);
    // Where to draw at `now_ms`. A message that is late goes on along the last segment for at
    // most one more interval and then holds, so nothing runs far past what the peer said.
    Vec2 at(int64_t now_ms) const;
    bool empty() const { return !has_; }
    Vec2 target() const { return to_; }

  private:
    Vec2 from_, to_;
    int64_t since_ = 0;
    bool has_ = false;
};

}  // namespace mirelune
