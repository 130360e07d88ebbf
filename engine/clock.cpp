#include "engine/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace mirelune {
namespace {
uint64_t steady_us() {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// Built during static initialisation, so "game start" is program start.
SystemClock g_system_clock;
std::atomic<Clock*> g_clock{nullptr};
std::atomic<bool> g_limiter_on{true};
}  // namespace

SystemClock::SystemClock() : start_(steady_us()) {}

int64_t SystemClock::ticks_ms() const {
    return int64_t((steady_us() - start_) / 1000);
}

Clock& game_clock() {
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_system_clock;
}

void set_game_clock(Clock* c) {
    g_clock.store(c, std::memory_order_release);
}

int Tick_pacer::due(int64_t now_ms) {
    if (!started_) {
        started_ = true;
        last_ms_ = now_ms;
        // Half a tick owed from the start: frames of 16 and 17 ms at 60 a second then step once
        // each, whichever of them comes first.
        owed_ = 500;
        return 1;
    }
    owed_ += std::max<int64_t>(0, now_ms - last_ms_) * Tick_clock::TICKS_PER_SECOND;
    last_ms_ = now_ms;
    int64_t n = owed_ / 1000;
    owed_ -= n * 1000;
    if (n > MAX_TICKS) {
        n = MAX_TICKS;
        owed_ = 500;  // after a stall, again half a tick ahead, as at the start
    }
    return static_cast<int>(n);
}

void FrameLimiter::set_enabled(bool on) {
    g_limiter_on.store(on);
}

void FrameLimiter::wait(int fps) {
    if (!g_limiter_on.load() || fps <= 0) return;
    using namespace std::chrono;
    const auto now_ns = [] {
        return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
    };
    const uint64_t now = now_ns();
    const uint64_t period = 1000000000u / uint64_t(fps);
    if (origin_ns_ == 0 || fps != fps_) {
        origin_ns_ = now;
        frames_ = 0;
        fps_ = fps;
        return;
    }
    ++frames_;
    // Each deadline from the row's start, not from the last wake: a late wake is not carried on.
    const uint64_t deadline = origin_ns_ + frames_ * 1000000000u / uint64_t(fps);
    if (now >= deadline + period) {
        origin_ns_ = now;
        frames_ = 0;
        return;
    }
    if (now >= deadline) return;
#if defined(__linux__)
    // The kernel's default slack lets a sleep run 50 us over: one a frame shows in the gaps.
    static const bool tight = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)tight;
#endif
    std::this_thread::sleep_for(nanoseconds(deadline - now));
}

}  // namespace mirelune
