#include "actors/round.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirelune {

Round_values Round::next_round(int npc, int64_t hp, double speed) {
    round += 1;
    return {npc_number(npc), npc_hp(hp), npc_speed(speed, round)};
}

int Round::npc_number(int /*npc*/) const {
    const int r = round;
    double count;
    if (r > 10) {
        // Kept in this exact order: the simplified 24 + 0.09 r^2 rounds differently
        // at some rounds (104 instead of 105 at round 30).
        count = std::floor(24 + ((3.0 * (r / 5.0)) * r) * 0.15);
    } else {
        // Rounds below 1 only happen if a caller sets `round` by hand; they take
        // the first multiplier instead of reading outside the table.
        const double m = multipliers[std::clamp(r, 1, 10) - 1];
        count = std::floor((24 + 3.0 * std::max(1, r / 5)) * m);
    }
    constexpr double cap = std::numeric_limits<int>::max();
    return count >= cap ? std::numeric_limits<int>::max() : static_cast<int>(count);
}

int64_t Round::npc_hp(int64_t hp) const {
    const double next = std::floor(static_cast<double>(hp) * 1.1);
    // Health compounds without bound; saturate rather than overflow the integer
    // in a (theoretical) game of several hundred rounds.
    constexpr double cap = 9.0e18;
    if (next >= cap) return static_cast<int64_t>(cap);
    return static_cast<int64_t>(next);
}

double Round::npc_speed(double /*speed*/, int x) const {
    return 2 - 1.9 * std::exp(-0.05 * x);
}

}  // namespace mirelune
