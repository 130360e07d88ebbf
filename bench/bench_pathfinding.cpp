// Path searches on a map-sized grid: one search, a cached one, and the frame in
// which a whole fresh wave searches at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "actors/pathfinding.h"
#include "bench/arena.h"

using namespace mirelune;

namespace {

const bench_arena::Arena& arena() {
    static const bench_arena::Arena a = bench_arena::arenas().front();
    return a;
}

// Where a fresh wave stands when it first searches: spread around its spawn
// points about one zombie width apart, as the separation pass leaves them.
std::vector<bench_arena::Point> wave_positions(int n) {
    const auto& a = arena();
    std::vector<bench_arena::Point> out;
    std::vector<int> per_spawn(a.spawners.size(), 0);
    for (int i = 0; i < n; ++i) {
        const size_t s = i % a.spawners.size();
        const int k = per_spawn[s]++;
        const double ring = std::sqrt(double(k)) * 14.0, angle = k * 2.39996;
        out.push_back(
            {a.spawners[s].x + ring * std::cos(angle), a.spawners[s].y + ring * std::sin(angle)});
    }
    return out;
}

void BM_SearchSpawnToPlayer(benchmark::State& state) {
    Path_finder finder(arena().nav());
    const auto& a = arena();
    const Cell goal =
        nearest_free_cell(finder.nav(), world_to_cell(finder.nav(), a.player.x, a.player.y));
    size_t i = 0, cells = 0;
    for (auto _ : state) {
        const auto& sp = a.spawners[i++ % a.spawners.size()];
        const Cell start = nearest_free_cell(finder.nav(), world_to_cell(finder.nav(), sp.x, sp.y));
        const Path p = finder.search(start, goal);
        cells += p.size();
        benchmark::DoNotOptimize(p.data());
    }
    state.counters["path_cells"] = double(cells) / state.iterations();
}
BENCHMARK(BM_SearchSpawnToPlayer);

void BM_SearchCached(benchmark::State& state) {
    Path_finder finder(arena().nav());
    const auto& a = arena();
    for (auto _ : state) {
        auto p = finder.compute_path(a.spawners[0].x, a.spawners[0].y, a.player.x, a.player.y);
        benchmark::DoNotOptimize(p.get());
    }
}
BENCHMARK(BM_SearchCached);

// Every zombie of a fresh wave searches in the same frame; nothing cached yet.
void BM_FreshWaveSearches(benchmark::State& state) {
    const auto pos = wave_positions(int(state.range(0)));
    const auto& a = arena();
    Path_finder finder(arena().nav());
    for (auto _ : state) {
        finder.clear_cache();
        for (const auto& p : pos) {
            auto path = finder.compute_path(p.x, p.y, a.player.x, a.player.y);
            benchmark::DoNotOptimize(path.get());
        }
    }
    state.counters["searches_run"] = double(finder.searches()) / state.iterations();
    state.SetLabel(a.name);
}
BENCHMARK(BM_FreshWaveSearches)->Arg(27)->Arg(168)->Arg(924)->Unit(benchmark::kMillisecond);

// The same wave asking through the game's per-tick budget: the searches spread over ticks.
// Counters: worst_tick_ms, the most one tick spent searching; ticks, until all were answered;
// wait_mean_ticks and wait_worst_ticks, of the searches that waited.
void BM_FreshWaveSearchesBudgeted(benchmark::State& state) {
    const auto pos = wave_positions(int(state.range(0)));
    const auto& a = arena();
    const Path_finder proto(arena().nav());
    std::vector<double> worsts;
    double ticks = 0, wait_mean = 0, wait_worst = 0;
    for (auto _ : state) {
        Path_finder finder(proto);
        finder.queue().set_budget(Search_queue::TICK_BUDGET);
        std::vector<std::shared_ptr<Search_ticket>> tickets(pos.size());
        double worst = 0, total = 0;
        int64_t tick = 0;
        for (bool first = true; first || finder.queue().waiting() > 0; first = false, ++tick) {
            const auto t0 = std::chrono::steady_clock::now();
            finder.queue().start_tick(finder);
            if (first)
                for (size_t i = 0; i < pos.size(); ++i) {
                    const auto [start, goal] =
                        finder.end_cells(pos[i].x, pos[i].y, a.player.x, a.player.y);
                    benchmark::DoNotOptimize(finder.queue().ask(finder, start, goal, tickets[i]));
                }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            worst = std::max(worst, ms);
            total += ms;
        }
        state.SetIterationTime(total / 1000.0);
        worsts.push_back(worst);
        ticks = double(tick);
        wait_mean = finder.queue().waits().mean_late();
        wait_worst = double(finder.queue().waits().worst_ticks);
    }
    // The median run's worst tick: one preempted run does not make the figure.
    std::sort(worsts.begin(), worsts.end());
    state.counters["worst_tick_ms"] = worsts.empty() ? 0.0 : worsts[worsts.size() / 2];
    state.counters["ticks"] = ticks;
    state.counters["wait_mean_ticks"] = wait_mean;
    state.counters["wait_worst_ticks"] = wait_worst;
    state.SetLabel(a.name);
}
BENCHMARK(BM_FreshWaveSearchesBudgeted)->Arg(924)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
