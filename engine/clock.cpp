#include "engine/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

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
    const uint64_t period = 1000000u / uint64_t(fps);
    uint64_t now = steady_us();
    if (last_ != 0 && now < last_ + period) {
        std::this_thread::sleep_for(std::chrono::microseconds(last_ + period - now));
        now = steady_us();
    }
    // After a long frame the next deadline starts from now: no burst to catch up.
    last_ = now;
}

}  // namespace mirelune
