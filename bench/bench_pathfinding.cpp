// Path searches on a map-sized grid: one search, a cached one, and the frame in
// which a whole fresh wave searches at once.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
