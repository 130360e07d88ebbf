// The long play: whole single-player games through round 30 on every map with the scripted
// player of tools/playtest (who cannot die), every per-frame check on. Reports the figures of
// the harness table as counters; the time is that of the whole game, headless.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "playtest.h"

namespace {

constexpr const char* MAPS[] = {"gdt", "dotb", "jnt"};

void BM_PlayThroughRound30(benchmark::State& state) {
    static mirelune::ManualClock clock(1);
    static mirelune::ScriptedInputSource input;
    playtest::setup_headless(MIRELUNE_GAME_DIR, clock, input);
    playtest::Play_report rep;
    for (auto _ : state) {
        playtest::Play_config cfg;
        cfg.map = MAPS[state.range(0)];
        cfg.rounds = 30;
        rep = playtest::play(cfg, clock, input);
    }
    state.counters["rounds"] = rep.rounds_reached;
    state.counters["kills"] = rep.kills;
    state.counters["stuck"] = rep.stuck;
    state.counters["in_wall"] = rep.in_wall_frames;
    state.counters["late_rounds"] = rep.late_rounds;
    state.counters["frames"] = double(rep.frames);
    state.counters["worst_sim_ms"] = rep.worst_sim_ms;
    state.SetLabel(MAPS[state.range(0)]);
    std::fputs(playtest::table({rep}).c_str(), stderr);
}
BENCHMARK(BM_PlayThroughRound30)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
