#include "game/playout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mirelune {

int64_t Net_timeline::on_message(std::optional<int64_t> sender_ms, int64_t now_ms) {
    if (started_) {
        // The lag reached so far stays: the new estimate is followed from here on.
        lag_ = _lag_at(now_ms);
        lag_at_ = now_ms;
    }
    int64_t stamp = sender_ms.value_or(now_ms);
    // Stamps never go back: a repeated or older one is taken as just after the last.
    if (started_ && stamp <= last_stamp_) stamp = last_stamp_ + 1;
    const int64_t offset = now_ms - stamp;
    if (started_ && std::llabs(offset - base_) > RESYNC_MS + MAX_DELAY_MS) {
        offsets_.clear();
        started_ = false;
    }
    offsets_.push_back(offset);
    if (offsets_.size() > WINDOW) offsets_.pop_front();
    last_stamp_ = stamp;
    _estimate();
    const double wanted = static_cast<double>(base_ + target_delay_);
    if (!started_) {
        lag_ = wanted;
        lag_at_ = now_ms;
        started_ = true;
    }
    return stamp;
}

void Net_timeline::_estimate() {
    base_ = *std::min_element(offsets_.begin(), offsets_.end());
    std::vector<int64_t> late(offsets_.begin(), offsets_.end());
    for (int64_t& l : late) l -= base_;
    const size_t k = std::min(late.size() - 1, static_cast<size_t>(COVERED * late.size()));
    std::nth_element(late.begin(), late.begin() + static_cast<std::ptrdiff_t>(k), late.end());
    jitter_ = late[k];
    target_delay_ = std::clamp<int64_t>(STATE_INTERVAL_MS + jitter_ + MARGIN_PAD_MS,
                                        STATE_INTERVAL_MS, MAX_DELAY_MS);
}

double Net_timeline::_lag_at(int64_t now_ms) const {
    // The lag follows its target at most SLEW ms per ms since it was last moved.
    const double wanted = static_cast<double>(base_ + target_delay_);
    const double room = SLEW * static_cast<double>(std::max<int64_t>(0, now_ms - lag_at_));
    const double lag = lag_ + std::clamp(wanted - lag_, -room, room);
    // Whatever the slew has still to catch up, the delay stays within its bounds.
    return std::clamp(lag, static_cast<double>(base_ + STATE_INTERVAL_MS),
                      static_cast<double>(base_ + MAX_DELAY_MS));
}

int64_t Net_timeline::display_time(int64_t now_ms) const {
    if (!started_) return now_ms;
    return now_ms - static_cast<int64_t>(std::llround(_lag_at(now_ms)));
}

int64_t Net_timeline::shown_delay_ms(int64_t now_ms) const {
    if (!started_) return 0;
    return static_cast<int64_t>(std::llround(_lag_at(now_ms))) - base_;
}

void Playout_track::reset(Vec2 p, int64_t stamp) {
    points_.clear();
    points_.push_back({stamp, p});
}

void Playout_track::push(Vec2 p, int64_t stamp) {
    if (!points_.empty() && stamp <= points_.back().t) {
        points_.back().p = p;  // the same message twice: the newer word counts
        return;
    }
    points_.push_back({stamp, p});
    if (points_.size() > KEEP) points_.pop_front();
}

Vec2 Playout_track::at(int64_t t) const {
    if (points_.empty()) return {};
    if (t <= points_.front().t) return points_.front().p;
    const auto lerp = [](const Point& a, const Point& b, double when) {
        const double u = (when - static_cast<double>(a.t)) / static_cast<double>(b.t - a.t);
        return Vec2{a.p.x + (b.p.x - a.p.x) * u, a.p.y + (b.p.y - a.p.y) * u};
    };
    if (t >= points_.back().t) {
        if (points_.size() < 2) return points_.back().p;
        // Late: on along the last segment for one interval at most, then hold.
        const Point& a = points_[points_.size() - 2];
        const Point& b = points_.back();
        const int64_t over = std::min<int64_t>(t - b.t, STATE_INTERVAL_MS);
        if (b.t - a.t > 2 * STATE_INTERVAL_MS) return b.p;  // after a gap: no speed to go on at
        return lerp(a, b, static_cast<double>(b.t + over));
    }
    // The newest segments are the ones drawn: look from the back.
    size_t i = points_.size() - 1;
    while (i > 0 && points_[i - 1].t > t) --i;
    return lerp(points_[i - 1], points_[i], static_cast<double>(t));
}

}  // namespace mirelune
