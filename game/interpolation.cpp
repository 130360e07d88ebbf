#include "game/interpolation.h"

#include <algorithm>
#include <cmath>

namespace mirelune {
namespace {
constexpr double SNAP_PX = 0.01;
}  // namespace

void Interp_track::reset(Vec2 p, int64_t now_ms) {
    from_ = to_ = p;
    since_ = now_ms;
    has_ = true;
}

void Interp_track::push(Vec2 p, int64_t now_ms) {
    if (!has_) {
        reset(p, now_ms);
        return;
    }
    // Starting from what is on screen, not from the previous message, keeps an early or late
    // message from making the sprite step back or leap.
    from_ = at(now_ms);
    to_ = p;
    // Close enough to stand exactly where the peer says, rather than creep toward it forever.
    if (std::abs(to_.x - from_.x) < SNAP_PX && std::abs(to_.y - from_.y) < SNAP_PX) from_ = to_;
    since_ = now_ms;
}

Vec2 Interp_track::at(int64_t now_ms) const {
    const int64_t dt = std::clamp<int64_t>(now_ms - since_, 0, 2 * STATE_INTERVAL_MS);
    const double a = static_cast<double>(dt) / STATE_INTERVAL_MS;
    return {from_.x + (to_.x - from_.x) * a, from_.y + (to_.y - from_.y) * a};
}

}  // namespace mirelune
