// Memory over long games in one process: the play harness's player plays five games of ten
// rounds on the first map, one after the other, each frame drawn on the software renderer as
// the real game draws it. The resident memory after each game, in MiB, and how far the last
// stands above the first: what games leave behind them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/clock.h"
#include "engine/input.h"
#include "engine/memory.h"
#include "engine/window.h"
#include "playtest.h"

namespace {

double resident_mib() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_FiveLongGames(benchmark::State& state) {
    static mirelune::ManualClock clock(1);
    static mirelune::ScriptedInputSource input;
    playtest::setup_headless(MIRELUNE_GAME_DIR, clock, input);
    constexpr int GAMES = 5;
    // MIRELUNE_LONG_GAME_ROUNDS=N: shorter games, for a run under a heap profiler.
    const char* env = std::getenv("MIRELUNE_LONG_GAME_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 10;
    for (auto _ : state) {
        std::vector<double> rss;
        for (int g = 0; g < GAMES; ++g) {
            playtest::Play_config cfg;
            cfg.map = "gdt";
            cfg.rounds = rounds;
            cfg.seed = uint64_t(g) + 1;
            cfg.draw = true;
            const playtest::Play_report rep = playtest::play(cfg, clock, input);
            benchmark::DoNotOptimize(rep.final_hash);
            // As the screen loop does once a screen is left.
            mirelune::Window::instance().canvas().drop_dead_textures();
            mirelune::release_freed_memory();
            rss.push_back(resident_mib());
            std::fprintf(stderr, "game %d: %lld frames, resident %.1f MiB\n", g + 1,
                         static_cast<long long>(rep.frames), rss.back());
        }
        state.counters["first_game_mib"] = rss.front();
        state.counters["last_game_mib"] = rss.back();
        state.counters["growth_after_first_mib"] = rss.back() - rss.front();
    }
}
BENCHMARK(BM_FiveLongGames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
