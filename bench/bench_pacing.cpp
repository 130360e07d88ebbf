// The screen loop's pacing on the real clock: a screen whose frame works for about 2 ms (a
// frame of play) runs 300 frames under Screen::run with its 60 fps limiter, and the gaps
// between the ends of its frames (where the picture is presented) give the presents a second
// and the 99th percentile of the gap.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/clock.h"
#include "ui/screen.h"

using namespace mirelune;

namespace {

using Steady = std::chrono::steady_clock;

class WorkingScreen : public Screen {
  public:
    explicit WorkingScreen(int frames) : frames_(frames) { presents.reserve(size_t(frames)); }
    void frame() override {
        const auto until = Steady::now() + std::chrono::microseconds(2000);
        while (Steady::now() < until) {
        }
        presents.push_back(Steady::now());
        if (int(presents.size()) >= frames_) running = false;
    }
    std::vector<Steady::time_point> presents;

  private:
    int frames_;
};

void BM_ScreenLoopPacing(benchmark::State& state) {
    FrameLimiter::set_enabled(true);
    double per_s = 0, p99 = 0;
    for (auto _ : state) {
        WorkingScreen screen(301);
        screen.run();
        const auto& t = screen.presents;
        std::vector<double> gaps;
        for (size_t i = 1; i < t.size(); ++i)
            gaps.push_back(std::chrono::duration<double, std::milli>(t[i] - t[i - 1]).count());
        const double span = std::chrono::duration<double>(t.back() - t.front()).count();
        per_s = double(gaps.size()) / span;
        std::sort(gaps.begin(), gaps.end());
        p99 = gaps[std::min(gaps.size() - 1, size_t(double(gaps.size()) * 0.99))];
    }
    state.counters["presents_per_s"] = per_s;
    state.counters["p99_gap_ms"] = p99;
}
BENCHMARK(BM_ScreenLoopPacing)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
