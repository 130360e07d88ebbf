/*
 * Tracks the longest gap between calls and logs it with the frame count about once a second. The
 * counters are statics shared by all callers, so the logged name is that of the call closing the
 * window.
 */
#include "engine/frame_stats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/log.h"

namespace mirelune {

void frame_stats_tick(const char* screen) {
    static const bool on = std::getenv("MIRELUNE_FRAME_STATS") != nullptr;
    if (!on) return;
    using Steady = std::chrono::steady_clock;
    static Steady::time_point last{}, window_start{};
    static double worst = 0;
    static long frames = 0;
    const auto now = Steady::now();
    // The first call has no earlier frame, so it only opens the window.
    if (last != Steady::time_point{})
        worst = std::max(worst, std::chrono::duration<double, std::milli>(now - last).count());
    else
        window_start = now;
    last = now;
    ++frames;
    if (now - window_start >= std::chrono::seconds(1)) {
        char line[160];
        std::snprintf(line, sizeof line, "[GAME] frame_stats %s frames=%ld worst_gap_ms=%.1f",
                      screen, frames, worst);
        log_line(line);
        window_start = now;
        worst = 0;
        frames = 0;
    }
}

}  // namespace mirelune
